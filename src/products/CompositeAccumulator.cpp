// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeAccumulator.h"

#include <cmath>
#include <utility>

namespace quorin {

namespace {

struct TMethodName {
    TCompositeMethod Method;
    const char* Name;
};

// Serves the lookups in both directions. CompositeMethodNames spells the same names out by hand,
// so a change here has to be made there too.
constexpr TMethodName MethodNames[] = {
    {TCompositeMethod::Mean, "mean"}, {TCompositeMethod::GeometricMean, "geometric-mean"},
    {TCompositeMethod::Min, "min"},   {TCompositeMethod::Max, "max"},
    {TCompositeMethod::Count, "count"},
};

} // namespace

const char* CompositeMethodName(TCompositeMethod method)
{
    for (const TMethodName& m : MethodNames)
        if (m.Method == method)
            return m.Name;
    return "";
}

// The name must match exactly, case included; when none does, `method` keeps its value.
bool CompositeMethodByName(const std::string& name, TCompositeMethod& method)
{
    for (const TMethodName& m : MethodNames)
        if (name == m.Name) {
            method = m.Method;
            return true;
        }
    return false;
}

const char* CompositeMethodNames()
{
    return "mean, geometric-mean, min, max, count";
}

TCompositeAccumulator::TCompositeAccumulator(TCompositeWindow window, TCompositeMethod method)
    : FWindow(std::move(window)), FMethod(method)
{
    const std::size_t cells = FWindow.CellCount();
    // A count of 0 marks a cell without a value yet, so the zeros filled in below are never taken
    // for data.
    FCounts.assign(cells, 0);
    if (method == TCompositeMethod::Mean || method == TCompositeMethod::GeometricMean)
        FSums.assign(cells, 0.0);
    if (method == TCompositeMethod::Min || method == TCompositeMethod::Max)
        FExtremes.assign(cells, 0.0f);
}

// Counts only the arrays the method uses: with 8-byte doubles, a mean takes 10 bytes a cell, a
// minimum 6 and a plain count 2.
std::size_t TCompositeAccumulator::StateBytes() const
{
    return FCounts.size() * sizeof(std::uint16_t) + FSums.size() * sizeof(double) + FExtremes.size() * sizeof(float);
}

void TCompositeAccumulator::AddCell(std::size_t cell, float value)
{
    if (std::isnan(value))
        return;
    std::uint16_t& count = FCounts[cell];
    switch (FMethod) {
    case TCompositeMethod::Mean:
        FSums[cell] += double(value);
        break;
    case TCompositeMethod::GeometricMean:
        // Zero and negative values have no usable logarithm. Returning, not breaking, also skips
        // the count, so they do not weigh on the mean.
        if (!(value > 0))
            return;
        FSums[cell] += std::log(double(value));
        break;
    case TCompositeMethod::Min:
        // The first value is taken whatever it is; compared with the filler 0, a minimum of
        // positive values would stay 0.
        if (count == 0 || value < FExtremes[cell])
            FExtremes[cell] = value;
        break;
    case TCompositeMethod::Max:
        if (count == 0 || value > FExtremes[cell])
            FExtremes[cell] = value;
        break;
    case TCompositeMethod::Count:
        break;
    }
    ++count;
}

bool TCompositeAccumulator::Add(const TProductModel& model)
{
    // A product raises a cell's count by one at most, so limiting the products also limits the
    // 16-bit counts. A refused product changes nothing.
    if (FProducts >= MostProducts)
        return false;
    ++FProducts;
    // A product without cells has still used up one of the places.
    if (!model.HasCells())
        return true;
    const std::size_t width = FWindow.Columns.size();
    // State is kept row by row over the window, not the grid: with 3 columns, row 2 and column 1
    // are cell 7. Columns are looked up in the window's list, so they need not be adjacent.
    for (std::int32_t r = 0; r < FWindow.Rows; ++r) {
        const std::int32_t row = FWindow.FirstRow + r;
        const std::size_t base = std::size_t(r) * width;
        for (std::size_t c = 0; c < width; ++c)
            AddCell(base + c, model.ValueAt(row, FWindow.Columns[c]));
    }
    return true;
}

// The row counts from the window's first row and is not checked. Both arrays need room for one
// entry per window column.
void TCompositeAccumulator::ResultRow(std::int32_t row, float* values, std::uint16_t* counts) const
{
    const std::size_t width = FWindow.Columns.size();
    const std::size_t base = std::size_t(row) * width;
    constexpr float Missing = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t c = 0; c < width; ++c) {
        const std::size_t cell = base + c;
        const std::uint16_t count = FCounts[cell];
        counts[c] = count;
        float value = Missing;
        switch (FMethod) {
        case TCompositeMethod::Mean:
            value = count ? float(FSums[cell] / count) : Missing;
            break;
        case TCompositeMethod::GeometricMean:
            // The mean of the logarithms is turned back into a value: 1 and 100 sum to about
            // 4.605, half of that is 2.303, and the result is 10.
            value = count ? float(std::exp(FSums[cell] / count)) : Missing;
            break;
        case TCompositeMethod::Min:
        case TCompositeMethod::Max:
            value = count ? FExtremes[cell] : Missing;
            break;
        case TCompositeMethod::Count:
            // A cell without values gives 0 here, where the other methods give a missing value.
            value = float(count);
            break;
        }
        values[c] = value;
    }
}

} // namespace quorin
