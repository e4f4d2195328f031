// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellSelection.h"

#include "RegionHistogram.h"
#include "RegionReference.h"
#include "RegionStatistics.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorin;
namespace rr = regionreference;

namespace {

// A model of native float cells over the grid's values.
struct FloatModel {
    // Copies the grid's values and points the model at that copy, so this object must outlive
    // every use of Model. A copy of the object would still point into the first one's Values.
    FloatModel(const rr::Grid& grid, TValueScale scale) : Values(grid.Values)
    {
        Model.Rows = grid.Rows;
        Model.Columns = grid.Columns;
        Model.Extent = {grid.North, grid.South, grid.West, grid.East};
        Model.CellType = TCellType::Float32;
        Model.Scale = scale;
        Model.Cells = reinterpret_cast<const std::uint8_t*>(Values.data());
    }
    std::vector<float> Values;
    TProductModel Model;
};

// Equal to the last bit, NaN matching NaN.
void ExpectSame(double actual, double expected, const char* what)
{
    // NaN compares unequal even to itself, so a missing figure needs a test of its own.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    else
        EXPECT_EQ(actual, expected) << what;
}

// Compares counts and figures without any tolerance. That is stricter than agreeing on the result:
// sums of floating-point values added in another order could already differ in the last bits.
void ExpectSame(const TRegionStatistics& a, const TRegionStatistics& b)
{
    EXPECT_EQ(a.Cells, b.Cells);
    EXPECT_EQ(a.Valid, b.Valid);
    EXPECT_EQ(a.Missing, b.Missing);
    EXPECT_EQ(a.Positive, b.Positive);
    ExpectSame(a.Min, b.Min, "minimum");
    ExpectSame(a.Max, b.Max, "maximum");
    ExpectSame(a.Mean, b.Mean, "mean");
    ExpectSame(a.AreaWeightedMean, b.AreaWeightedMean, "area-weighted mean");
    ExpectSame(a.GeometricMean, b.GeometricMean, "geometric mean");
    ExpectSame(a.Median, b.Median, "median");
    for (std::size_t k = 0; k < a.Percentiles.size(); ++k)
        ExpectSame(a.Percentiles[k], b.Percentiles[k], "percentile");
}

void ExpectNear(double actual, double expected, const char* what)
{
    // The tolerance is relative, a millionth of the expected value. An expected zero therefore
    // leaves no tolerance and must be met exactly.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
    else
        EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected)) << what;
}

} // namespace

// A box's selection is the box: the same cells, and so the same figures
// and counts to the last bit, across the antimeridian, on a grid of
// 0..360, and for a box that holds no centre.
TEST(CellSelection, ABoxSelectionGivesTheBoxsFigures)
{
    rr::Grid grid{90, 180, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 17);
    // The same cells in the same columns, but with the first column starting at 0 instead of -180,
    // so one longitude falls in different columns on the two grids.
    rr::Grid shifted = grid;
    shifted.West = 0;
    shifted.East = 360;
    struct Row { const rr::Grid* grid; TGeoRegion region; };
    // Regions are west, south, east, north. 150 to -140 crosses the antimeridian, and -100 to -30
    // lies at 260 to 330 on the shifted grid. Cells are 2 degrees high, so 10.2 to 10.8 falls
    // within the row from 10 to 12, whose centre at 11 it misses.
    const std::vector<Row> rows = {
        {&grid, {150, -40, -140, 30}},
        {&grid, {-80, 0, 0, 60}},
        {&shifted, {-100, -70, -30, -10}},
        {&grid, {-180, -90, 180, 90}},
        {&grid, {-50, 10.2, 50, 10.8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.region.West) + "," + std::to_string(row.region.South) + " on " +
                     std::to_string(row.grid->West));
        const FloatModel model(*row.grid, TValueScale::Chlorophyll);
        // The region is turned into row spans once, and both the statistics and the histogram are
        // then taken from those spans and from the plain box.
        const TCellSelection selection = TCellSelection::OfRegion(model.Model, row.region);
        ExpectSame(ComputeRegionStatistics(model.Model, selection), ComputeRegionStatistics(model.Model, row.region));
        const TRegionHistogram byBox = ComputeRegionHistogram(model.Model, row.region, 20, 0.01, 100, true);
        const TRegionHistogram bySelection = ComputeRegionHistogram(model.Model, selection, 20, 0.01, 100, true);
        EXPECT_EQ(bySelection.Counts, byBox.Counts);
        EXPECT_EQ(bySelection.Below, byBox.Below);
        EXPECT_EQ(bySelection.Above, byBox.Above);
    }
}

// Rows of their own spans, as a polygon on a reprojected view gives them:
// a diamond with a hole in its middle rows, over rows of every length.
TEST(CellSelection, FiguresOfRowsOfTheirOwnSpansMatchAPlainComputation)
{
    rr::Grid grid{60, 120, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 23);
    const FloatModel model(grid, TValueScale::Logarithmic);
    TCellSelection selection(grid.Rows, grid.Columns);
    // The diamond spans rows 6 to 54 and is widest at row 30, where half is 25: columns 35 to 85.
    // The hole takes out columns 57 to 63 in rows 28 to 32, so row 30 becomes the spans {35, 57}
    // and {64, 86}, ends not included.
    const auto inside = [](int r, int c) {
        const int half = 25 - std::abs(r - 30);
        if (half <= 0 || std::abs(c - 60) > half)
            return false;
        return !(r >= 28 && r <= 32 && std::abs(c - 60) < 4);
    };
    for (int r = 0; r < grid.Rows; ++r) {
        std::vector<TColumnSpan> spans;
        for (int c = 0; c < grid.Columns; ++c)
            if (inside(r, c)) {
                // A column that follows straight on lengthens the last span; a gap, such as the
                // hole, opens a new one. Going through the columns in order keeps the spans sorted
                // and disjoint, as SetRow demands.
                if (!spans.empty() && spans.back().End == c)
                    ++spans.back().End;
                else
                    spans.push_back({c, c + 1});
            }
        selection.SetRow(r, spans);
    }
    // The same predicate picks the cells here, so a difference in the figures comes from the spans
    // or the computation and not from the shape.
    const rr::Figures expected = rr::ComputeWhere(grid, inside, true);
    const TRegionStatistics s = ComputeRegionStatistics(model.Model, selection);
    // Stops the test if the shape holds no cell, since the comparisons below would then show
    // nothing about the spans.
    ASSERT_GT(expected.Cells, 0u);
    EXPECT_EQ(s.Cells, expected.Cells);
    EXPECT_EQ(s.Valid, expected.Valid);
    EXPECT_EQ(s.Missing, expected.Missing);
    ExpectNear(s.Min, expected.Min, "minimum");
    ExpectNear(s.Max, expected.Max, "maximum");
    ExpectNear(s.Mean, expected.Mean, "mean");
    ExpectNear(s.AreaWeightedMean, expected.AreaWeightedMean, "area-weighted mean");
    ExpectNear(s.GeometricMean, expected.GeometricMean, "geometric mean");
    ExpectNear(s.Median, expected.Median, "median");
    for (int k = 0; k < 4; ++k)
        ExpectNear(s.Percentiles[std::size_t(k)], expected.Percentiles[k], "percentile");

    // Every valid value counted once, in a bin, below or above.
    const TRegionHistogram h = ComputeRegionHistogram(model.Model, selection, 16, 0.1, 10, true);
    std::uint64_t counted = h.Below + h.Above;
    for (std::uint64_t count : h.Counts)
        counted += count;
    EXPECT_EQ(counted, expected.Valid);
}

// No cell, or a selection made for another grid: no figure is invented.
TEST(CellSelection, ASelectionWithoutCellsOfTheModelInventsNoFigure)
{
    rr::Grid grid{30, 60, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 5);
    const FloatModel model(grid, TValueScale::Chlorophyll);
    // Half the rows and columns of the model, with ten cells set. It is not empty, so the zero
    // counts must come from the grids not matching.
    TCellSelection otherGrid(15, 30);
    otherGrid.SetRow(3, {{0, 10}});
    // In turn: the right grid with no row set, the other grid, and a selection built without any
    // grid.
    for (const TCellSelection& selection : {TCellSelection(grid.Rows, grid.Columns), otherGrid, TCellSelection()}) {
        SCOPED_TRACE(std::to_string(selection.Rows()) + " rows");
        const TRegionStatistics s = ComputeRegionStatistics(model.Model, selection);
        EXPECT_EQ(s.Cells, 0u);
        EXPECT_EQ(s.Valid, 0u);
        // With nothing to average the figures are NaN; a 0 could be taken for a measured value.
        EXPECT_TRUE(std::isnan(s.Mean));
        EXPECT_TRUE(std::isnan(s.Median));
        EXPECT_TRUE(std::isnan(s.Percentiles[0]));
        const TRegionHistogram h = ComputeRegionHistogram(model.Model, selection, 4, 0, 1, false);
        // The four bins asked for are still there, all at zero.
        EXPECT_EQ(h.Counts, std::vector<std::uint64_t>(4, 0));
    }
}

// Spans that touch are joined; spans out of order, overlapping or beyond
// the grid are refused rather than counted twice or read past the row.
TEST(CellSelection, RowsHoldSortedDisjointSpans)
{
    TCellSelection selection(4, 20);
    // {2, 5} and {5, 7} touch and become {2, 7}, while the empty {9, 9} leaves no span behind.
    selection.SetRow(1, {{2, 5}, {5, 7}, {9, 9}, {12, 20}});
    EXPECT_EQ(std::vector<TColumnSpan>(selection.RowSpans(1).begin(), selection.RowSpans(1).end()),
              (std::vector<TColumnSpan>{{2, 7}, {12, 20}}));
    selection.SetRow(3, {{0, 1}});
    // 5 + 8 cells in row 1 and one in row 3 make 14. The bounds cover both rows: the first column
    // comes from row 3, the end column from row 1, and the ends are one past the last.
    EXPECT_EQ(selection.Cells(), 14u);
    EXPECT_EQ(selection.FirstRow(), 1);
    EXPECT_EQ(selection.EndRow(), 4);
    EXPECT_EQ(selection.FirstColumn(), 0);
    EXPECT_EQ(selection.EndColumn(), 20);
    struct Probe { std::int32_t row, column; bool inside; };
    // Columns 6 and 7 try the excluded end of a span, and column 11 the gap before 12. Rows 5 and
    // -1 lie off the grid and must answer false, not throw.
    for (const Probe& p : std::vector<Probe>{{1, 1, false}, {1, 2, true}, {1, 6, true}, {1, 7, false},
                                             {1, 11, false}, {1, 12, true}, {1, 19, true}, {0, 3, false},
                                             {3, 0, true}, {5, 0, false}, {-1, 0, false}}) {
        SCOPED_TRACE(std::to_string(p.row) + "," + std::to_string(p.column));
        EXPECT_EQ(selection.Contains(p.row, p.column), p.inside);
    }
    using Spans = std::vector<TColumnSpan>;
    // In turn: out of order, overlapping at column 5, ending past the 20 columns, and starting
    // before column 0.
    for (const Spans& bad : {Spans{{5, 8}, {2, 3}}, Spans{{2, 6}, {5, 8}}, Spans{{15, 21}}, Spans{{-1, 2}}}) {
        SCOPED_TRACE(bad.front().First);
        EXPECT_THROW(selection.SetRow(0, bad), std::invalid_argument);
    }
    // Rows run from 0 to 3, so row 4 is refused even with no spans, and with another exception
    // than bad spans get.
    EXPECT_THROW(selection.SetRow(4, {}), std::out_of_range);
}
