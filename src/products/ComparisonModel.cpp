// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quorin {

namespace {

constexpr double KeptFraction = 0.98;
// Nothing changed, or nothing to tell: white in the middle of a range that
// says so plainly.
constexpr double PlainMagnitude = 1;

// The interpolated quantile `q` of the values; they are reordered.
double QuantileOf(std::vector<float>& values, double q)
{
    // The values must not be empty, or size() - 1 would wrap round. Five values at 0.98 give
    // position 3.92: the fourth smallest plus 0.92 of the step to the largest.
    const double position = q * double(values.size() - 1);
    const std::size_t below = std::size_t(std::floor(position));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(below), values.end());
    const double low = values[below];
    if (below + 1 >= values.size())
        return low;
    // nth_element leaves nothing smaller behind `below`, so the least value there is the next in
    // order and no full sort is needed.
    const double high = *std::min_element(values.begin() + std::ptrdiff_t(below) + 1, values.end());
    return low + (position - double(below)) * (high - low);
}

} // namespace

TChangeRange DefaultChangeRange(const TProductComparison& comparison)
{
    // Only Ratio needs a logarithm taken here; the cells of LogRatio are measured as they are, on
    // a linear axis.
    const bool ratio = comparison.Operation == TComparison::Ratio;
    std::vector<float> magnitudes;
    magnitudes.reserve(std::size_t(comparison.Statistics.Compared));
    for (const float change : comparison.Cells) {
        if (std::isnan(change))
            continue;
        // Changes of either direction count alike: ratios of 4 and 1/4 both give about 0.602.
        magnitudes.push_back(ratio ? std::fabs(std::log10(change)) : std::fabs(change));
    }
    double magnitude = magnitudes.empty() ? 0 : QuantileOf(magnitudes, KeptFraction);
    // Written as a negation so that NaN is caught as well. A ratio of 0 has an infinite logarithm,
    // and interpolating between two infinities gives NaN.
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        magnitude = PlainMagnitude;
    TChangeRange range;
    range.Logarithmic = ratio;
    if (ratio) {
        // Opposite powers put 1 in the middle of the logarithmic axis: a magnitude of 0.602 gives
        // about 0.25 to 4.
        range.Min = float(std::pow(10.0, -magnitude));
        range.NoChange = 1;
        range.Max = float(std::pow(10.0, magnitude));
    } else {
        range.Min = float(-magnitude);
        range.NoChange = 0;
        range.Max = float(magnitude);
    }
    return range;
}

std::string ComparisonTitle(TComparison operation, const std::string& units)
{
    switch (operation) {
    case TComparison::Difference:
        return units.empty() ? "A - B" : "A - B, " + units;
    case TComparison::Ratio:
        return "A/B";
    case TComparison::LogRatio:
        return "log10(A/B)";
    case TComparison::Percent:
        return "100 (A - B)/B, %";
    }
    return "A, B";
}

// The grid and the cells come from the comparison; `product` lends only its names, units, format
// and times.
TProductModel ComparisonModel(TProductComparison&& comparison, const TProductModel& product,
                              const TChangeRange& range)
{
    TProductModel model;
    model.FileName = product.FileName;
    model.Format = product.Format;
    model.Rows = comparison.Rows;
    model.Columns = comparison.Columns;
    model.Extent = comparison.Extent;
    model.Variable = product.Variable;
    model.LongName = product.LongName;
    model.Units = product.Units;
    model.TimeStart = product.TimeStart;
    model.TimeEnd = product.TimeEnd;
    model.Scale = range.Logarithmic ? TValueScale::Logarithmic : TValueScale::Linear;
    model.DisplayMin = range.Min;
    model.DisplayMax = range.Max;
    model.CellType = TCellType::Float32;
    // The vector moves into shared storage because the model holds just a raw pointer to the
    // floats: CellOwner has to keep the vector alive as long as Cells is used. With no cells or an
    // empty grid neither is set.
    auto cells = std::make_shared<std::vector<float>>(std::move(comparison.Cells));
    if (!cells->empty() && model.Rows > 0 && model.Columns > 0) {
        model.Cells = reinterpret_cast<const std::uint8_t*>(cells->data());
        model.CellOwner = cells;
    }
    return model;
}

} // namespace quorin
