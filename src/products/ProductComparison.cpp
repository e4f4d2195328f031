// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductComparison.h"

#include "ColourScale.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "ShareWork.h"
#include "SharedCancel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace quorin {

namespace {

constexpr float Missing = std::numeric_limits<float>::quiet_NaN();

struct TNamedComparison {
    TComparison Comparison;
    const char* Name;
};

constexpr TNamedComparison Names[] = {
    {TComparison::Difference, "difference"},
    {TComparison::Ratio, "ratio"},
    {TComparison::LogRatio, "log-ratio"},
    {TComparison::Percent, "percent"},
};

std::string GridText(const TProductModel& model)
{
    return std::to_string(model.Columns) + " x " + std::to_string(model.Rows);
}

std::string ExtentText(const TGeoExtent& e)
{
    char text[160];
    std::snprintf(text, sizeof text, "north %g, south %g, west %g, east %g", e.North, e.South, e.West, e.East);
    return text;
}

// Coordinates kept in single precision place the same edge a few
// millionths of a degree apart in two files: edges within this share of the
// finer cell agree.
constexpr double EdgeTolerance = 0.01;

bool SameExtent(const TProductModel& fine, const TProductModel& coarse)
{
    const double height = (fine.Extent.North - fine.Extent.South) / fine.Rows;
    const double width = (fine.Extent.East - fine.Extent.West) / fine.Columns;
    const auto near = [](double a, double b, double step) { return std::fabs(a - b) <= EdgeTolerance * std::fabs(step); };
    return near(fine.Extent.North, coarse.Extent.North, height) && near(fine.Extent.South, coarse.Extent.South, height) &&
           near(fine.Extent.West, coarse.Extent.West, width) && near(fine.Extent.East, coarse.Extent.East, width);
}

bool Divides(const TProductModel& fine, const TProductModel& coarse)
{
    return fine.Rows % coarse.Rows == 0 && fine.Columns % coarse.Columns == 0;
}

[[noreturn]] void RefuseGrids(const TProductModel& product, const TProductModel& other, const std::string& reason)
{
    ThrowWithReason(EGridsDoNotNest("Cannot compare grids of " + GridText(product) + " and " + GridText(other) + " cells"),
                    reason);
}

// Reads one product on the common grid: its own cells, or the mean of the
// block of fine cells under each coarse one.
class TCoarseCells {
public:
    TCoarseCells(const TProductModel& model, std::int32_t rows, std::int32_t columns, bool logarithmic)
        : FModel(model), FRowFactor(model.Rows / rows), FColumnFactor(model.Columns / columns), FLogarithmic(logarithmic)
    {
        // An index cell's value is a power of ten: worked out once for each
        // of the 65536 indices instead of once for each of millions of cells.
        if (model.CellType != TCellType::Index16BE)
            return;
        FIndexValues.resize(65536);
        FIndexTerms.resize(65536);
        for (std::uint32_t k = 0; k < 65536; ++k) {
            FIndexValues[k] = IsMissingIndex(std::uint16_t(k)) ? Missing : ChlorophyllIndexValue(k);
            FIndexTerms[k] = Term(FIndexValues[k]);
        }
    }

    float At(std::int32_t row, std::int32_t column) const
    {
        if (FRowFactor == 1 && FColumnFactor == 1)
            return Value(row, column);
        return BlockMean(row * FRowFactor, column * FColumnFactor);
    }

private:
    float Value(std::int32_t row, std::int32_t column) const
    {
        return FIndexValues.empty() ? FModel.ValueAt(row, column) : FIndexValues[FModel.IndexAt(row, column)];
    }

    // What a fine cell adds to its block's mean: the value, or its natural
    // logarithm for a geometric mean; NaN when it takes no part.
    double Term(float value) const
    {
        if (std::isnan(value) || (FLogarithmic && !(value > 0)))
            return std::numeric_limits<double>::quiet_NaN();
        return FLogarithmic ? std::log(double(value)) : double(value);
    }

    // Sums in double: a block holds at most a few hundred cells.
    float BlockMean(std::int32_t firstRow, std::int32_t firstColumn) const
    {
        if (FLogarithmic && FIndexTerms.empty())
            return GeometricBlockMean(firstRow, firstColumn);
        double sum = 0;
        int count = 0;
        for (std::int32_t r = firstRow; r < firstRow + FRowFactor; ++r)
            for (std::int32_t c = firstColumn; c < firstColumn + FColumnFactor; ++c) {
                const double term = FIndexTerms.empty() ? Term(FModel.ValueAt(r, c)) : FIndexTerms[FModel.IndexAt(r, c)];
                if (std::isnan(term))
                    continue;
                sum += term;
                ++count;
            }
        if (count == 0)
            return Missing;
        return float(FLogarithmic ? std::exp(sum / count) : sum / count);
    }

    // The geometric mean of float cells from their product, one logarithm
    // a block instead of one a cell (the logarithms were most of the work).
    // The product is brought back near 1 every few factors: floats reach
    // 1e38, and a double holds no more than eight of them multiplied.
    float GeometricBlockMean(std::int32_t firstRow, std::int32_t firstColumn) const
    {
        constexpr int FactorsBetweenScalings = 7;
        double product = 1;
        int exponent = 0, count = 0, unscaled = 0;
        for (std::int32_t r = firstRow; r < firstRow + FRowFactor; ++r)
            for (std::int32_t c = firstColumn; c < firstColumn + FColumnFactor; ++c) {
                const float value = FModel.ValueAt(r, c);
                if (!(value > 0)) // NaN too
                    continue;
                product *= value;
                ++count;
                if (++unscaled == FactorsBetweenScalings) {
                    int e = 0;
                    product = std::frexp(product, &e);
                    exponent += e;
                    unscaled = 0;
                }
            }
        if (count == 0)
            return Missing;
        return float(std::exp((std::log(product) + exponent * std::numbers::ln2) / count));
    }

    const TProductModel& FModel;
    std::int32_t FRowFactor;
    std::int32_t FColumnFactor;
    bool FLogarithmic;
    std::vector<float> FIndexValues;  // by index, for index cells
    std::vector<double> FIndexTerms;
};

// The operation's value of a pair of valid cells, NaN outside its domain.
float Compare(TComparison operation, float p, float o)
{
    const double dp = p, dout = o;
    const bool positive = p > 0 && o > 0;
    switch (operation) {
    case TComparison::Difference:
        return float(dp - dout);
    case TComparison::Ratio:
        return positive ? float(dp / dout) : Missing;
    case TComparison::LogRatio:
        return positive ? float(std::log10(dp / dout)) : Missing;
    case TComparison::Percent:
        return positive ? float(100 * (dp - dout) / dout) : Missing;
    }
    return Missing;
}

// Coarse rows handed out together: enough work to be worth a hand-out,
// small enough to keep both processors busy to the end and to stop soon.
constexpr std::int32_t RowsPerUnit = 8;
// Fewer fine cells than this are compared on the calling thread alone.
constexpr std::int64_t SharedFromCells = std::int64_t(1) << 18;

} // namespace

bool ComparisonByName(const std::string& name, TComparison& comparison)
{
    for (const TNamedComparison& named : Names)
        if (name == named.Name) {
            comparison = named.Comparison;
            return true;
        }
    return false;
}

const char* ComparisonName(TComparison comparison)
{
    for (const TNamedComparison& named : Names)
        if (named.Comparison == comparison)
            return named.Name;
    return "";
}

const char* ComparisonNames()
{
    return "difference, ratio, log-ratio, percent";
}

bool IsLogarithmicVariable(const TProductModel& model)
{
    return model.Scale == TValueScale::Chlorophyll || model.Scale == TValueScale::Logarithmic;
}

TComparison DefaultComparison(const TProductModel& model)
{
    return IsLogarithmicVariable(model) ? TComparison::LogRatio : TComparison::Difference;
}

TProductComparison CompareProducts(const TProductModel& product, const TProductModel& other, TComparison operation,
                                   TLoadFeedback* feedback)
{
    if (product.Variable != other.Variable)
        ThrowWithReason(EDifferentVariables("Cannot compare " + product.Variable + " with " + other.Variable),
                        "The two products hold different variables. --variable NAME reads the same variable from "
                        "both when they are netCDF products.");
    if (!product.HasCells() || !other.HasCells())
        ThrowWithReason(EProductsNotComparable("Cannot compare a product without cells"),
                        "One of the two files holds no grid of cells to set against the other.");
    const bool productFiner = Divides(product, other);
    if (!productFiner && !Divides(other, product))
        RefuseGrids(product, other,
                    "Cells are compared one to one, or the finer grid is averaged onto the coarser one, which it "
                    "must divide into whole cells in both directions; " + GridText(product) + " and " +
                        GridText(other) + " cells do not divide each other.");
    const TProductModel& coarse = productFiner ? other : product;
    if (!SameExtent(productFiner ? product : other, coarse))
        RefuseGrids(product, other,
                    "The grids cover different extents: " + ExtentText(product.Extent) + " against " +
                        ExtentText(other.Extent) + ".");

    TProductComparison result;
    result.Operation = operation;
    result.Logarithmic = IsLogarithmicVariable(product);
    result.Rows = coarse.Rows;
    result.Columns = coarse.Columns;
    result.Extent = coarse.Extent;
    result.Cells.assign(coarse.CellCount(), Missing);

    const TCoarseCells p(product, coarse.Rows, coarse.Columns, result.Logarithmic);
    const TCoarseCells o(other, coarse.Rows, coarse.Columns, result.Logarithmic);
    const std::int64_t units = (coarse.Rows + RowsPerUnit - 1) / RowsPerUnit;
    const std::int64_t fineCells = std::int64_t(std::max(product.CellCount(), other.CellCount()));
    TSharing sharing;
    sharing.SharedFrom = fineCells < SharedFromCells ? units + 1 : 2;
    const TWorkShare share(units, sharing);
    std::vector<TComparisonSums> unitSums(static_cast<std::size_t>(units));
    std::vector<std::vector<float>> ratios(share.Workers());
    for (std::vector<float>& workerRatios : ratios)
        workerRatios.reserve(coarse.CellCount() / share.Workers() + 1);
    std::atomic<std::int64_t> done{0};
    StopIfCancelled(feedback);
    share.Units([&](unsigned worker, std::int64_t unit) {
        // Only the calling thread speaks to the feedback: it may not be
        // made for calls from elsewhere.
        if (worker == 0 && feedback) {
            StopIfCancelled(feedback);
            feedback->Progress(double(done.load()) / double(units));
        }
        TComparisonSums& part = unitSums[std::size_t(unit)];
        std::vector<float>& workerRatios = ratios[worker];
        const std::int32_t firstRow = std::int32_t(unit) * RowsPerUnit;
        const std::int32_t endRow = std::min(coarse.Rows, firstRow + RowsPerUnit);
        for (std::int32_t r = firstRow; r < endRow; ++r) {
            float* row = result.Cells.data() + std::size_t(r) * std::size_t(coarse.Columns);
            for (std::int32_t c = 0; c < coarse.Columns; ++c) {
                const float pv = p.At(r, c), ov = o.At(r, c);
                if (std::isnan(pv) || std::isnan(ov))
                    continue;
                // Every figure is taken over the cells the operation gave a
                // value, the cells "Compared cells" counts, and no others.
                row[c] = Compare(operation, pv, ov);
                if (std::isnan(row[c]))
                    continue;
                part.Add(pv, ov);
                if (pv > 0 && ov > 0)
                    workerRatios.push_back(float(double(pv) / double(ov)));
            }
        }
        ++done;
    });
    StopIfCancelled(feedback);
    if (feedback)
        feedback->Progress(1.0);

    // Merged in the order of the rows, whichever worker did them, so that
    // the figures come out the same on any number of processors.
    TComparisonSums sums;
    for (const TComparisonSums& part : unitSums)
        sums.Merge(part);
    std::vector<float> allRatios = std::move(ratios[0]);
    for (std::size_t k = 1; k < ratios.size(); ++k) {
        allRatios.insert(allRatios.end(), ratios[k].begin(), ratios[k].end());
        std::vector<float>().swap(ratios[k]);
    }
    result.Statistics = FinishComparisonStatistics(sums, allRatios);
    return result;
}

} // namespace quorin
