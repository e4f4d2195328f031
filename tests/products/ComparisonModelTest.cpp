// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonModel.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace quorin;

namespace {

// Checks how a comparison of two products is made ready for display: the default colour range, the
// model that holds the compared cells, and the title. Changes builds a comparison from a bare list
// of cells, which the range test and the model test share. The expected ranges come from
// SortedQuantile, a slow but plain computation of the 98th percentile.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TProductComparison Changes(TComparison operation, std::vector<float> cells)
{
    TProductComparison comparison;
    comparison.Operation = operation;
    comparison.Rows = 1;
    comparison.Columns = std::int32_t(cells.size());
    // Only cells with a value count as compared. The loop must come before the move below, which
    // empties the list.
    for (const float c : cells)
        comparison.Statistics.Compared += std::isnan(c) ? 0 : 1;
    comparison.Cells = std::move(cells);
    return comparison;
}

// The 98th percentile by a full sort, interpolated between neighbours.
double SortedQuantile(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Counts from 0 to size - 1, so at least one value is needed. For 101 values the position is
    // 98; for 50 it is 48.02, a fiftieth of the way from value 48 to value 49.
    const double position = 0.98 * double(values.size() - 1);
    const std::size_t below = std::size_t(position);
    // The last value has no neighbour above and stands in for it, as with a single cell.
    const double above = below + 1 < values.size() ? values[below + 1] : values[below];
    return values[below] + (position - double(below)) * (above - values[below]);
}

std::vector<float> Spread(int count, float step, float offset)
{
    std::vector<float> cells;
    // 37 shares no factor with the counts used, 101 and 50, so the steps visit each index exactly
    // once.
    for (int i = 0; i < count; ++i)
        cells.push_back(offset + step * float((i * 37) % count)); // out of order
    return cells;
}

} // namespace

TEST(ChangeRange, SymmetricAroundNoChangeAndHolding98PercentOfTheCells)
{
    // Values from -20 to 30 in steps of 0.5. Of their magnitudes, number 98 in order is 29, so the
    // range is -29 to 29 and only 29.5 and 30 lie beyond it.
    std::vector<float> differences = Spread(101, 0.5f, -20.f);
    differences.insert(differences.begin() + 7, NaN);
    std::vector<double> magnitudes;
    for (const float d : differences)
        if (!std::isnan(d))
            magnitudes.push_back(std::fabs(d));
    const double q = SortedQuantile(magnitudes);

    std::vector<float> ratios;
    std::vector<double> logMagnitudes;
    // Exponents from -1 to 0.96 give a quantile of about 0.9608 and so limits near 0.11 and 9.14,
    // equally far from 1 on a log axis.
    for (const float d : Spread(50, 0.04f, -1.f)) {
        ratios.push_back(std::pow(10.f, d));
        logMagnitudes.push_back(std::fabs(std::log10(double(ratios.back()))));
    }
    const double qr = SortedQuantile(logMagnitudes);

    struct Case {
        const char* name;
        TComparison operation;
        std::vector<float> cells;
        TChangeRange expected;
    };
    // Where all changes are zero or nothing was compared, the quantile gives no width, and a fixed
    // range is expected instead: -1 to 1, or 0.1 to 10 for ratios.
    const std::vector<Case> cases = {
        {"differences", TComparison::Difference, differences, {false, float(-q), 0, float(q)}},
        {"percent", TComparison::Percent, differences, {false, float(-q), 0, float(q)}},
        {"ratios on a log axis", TComparison::Ratio, ratios, {true, float(std::pow(10, -qr)), 1, float(std::pow(10, qr))}},
        {"nothing changed", TComparison::LogRatio, {0, 0, 0, NaN}, {false, -1, 0, 1}},
        {"equal ratios", TComparison::Ratio, {1, 1, 1}, {true, 0.1f, 1, 10}},
        {"nothing compared", TComparison::Difference, {NaN, NaN}, {false, -1, 0, 1}},
        {"one cell", TComparison::Difference, {NaN, -3}, {false, -3, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TChangeRange range = DefaultChangeRange(Changes(c.operation, c.cells));
        EXPECT_EQ(range.Logarithmic, c.expected.Logarithmic);
        EXPECT_NEAR(range.Min, c.expected.Min, 1e-5 * std::fabs(c.expected.Min));
        EXPECT_EQ(range.NoChange, c.expected.NoChange);
        EXPECT_NEAR(range.Max, c.expected.Max, 1e-5 * std::fabs(c.expected.Max));
    }
}

TEST(ComparisonModel, TheComparedCellsOnTheComparisonsGridMissingElsewhere)
{
    TProductModel product;
    product.Variable = "chlor_a";
    product.Units = "mg m^-3";
    product.FileName = "A.nc";
    TProductComparison comparison = Changes(TComparison::LogRatio, {0.5f, NaN, -0.25f, 0});
    comparison.Rows = 2;
    comparison.Columns = 2;
    comparison.Extent = {10, -10, 20, 40};
    // Taken before the comparison is moved into the model on the next line.
    const TChangeRange range = DefaultChangeRange(comparison);
    const TProductModel model = ComparisonModel(std::move(comparison), product, range);
    ASSERT_TRUE(model.HasCells());
    EXPECT_EQ(model.Scale, TValueScale::Linear);
    EXPECT_EQ(model.DisplayMin, range.Min);
    EXPECT_EQ(model.DisplayMax, range.Max);
    EXPECT_EQ(model.Extent.West, 20);
    EXPECT_EQ(model.ValueAt(0, 0), 0.5f);
    EXPECT_TRUE(model.IsMissingCell(0, 1));
    // Cell 2 of the list is row 1, column 0: the cells lie row after row.
    EXPECT_EQ(model.ValueAt(1, 0), -0.25f);
    EXPECT_EQ(model.Units, "mg m^-3");
}

TEST(ComparisonTitle, NamesTheOperationAndTheUnitsItLeaves)
{
    // Only the difference keeps the product's units. A ratio and its logarithm have none, and
    // percent puts its own sign there.
    const std::vector<std::pair<TComparison, std::string>> cases = {
        {TComparison::Difference, "A - B, mg m^-3"},
        {TComparison::Ratio, "A/B"},
        {TComparison::LogRatio, "log10(A/B)"},
        {TComparison::Percent, "100 (A - B)/B, %"},
    };
    for (const auto& [operation, title] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(ComparisonTitle(operation, "mg m^-3"), title);
    }
    EXPECT_EQ(ComparisonTitle(TComparison::Difference, ""), "A - B");
}
