// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportCells.h"

#include "ExportGrid.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace quorin;
namespace eg = exportgrid;
namespace rr = regionreference;

namespace {

std::vector<std::int32_t> Range(std::int32_t first, std::int32_t end)
{
    std::vector<std::int32_t> columns(std::size_t(end - first));
    std::iota(columns.begin(), columns.end(), first);
    return columns;
}

std::vector<std::int32_t> Joined(std::vector<std::int32_t> a, const std::vector<std::int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Cells of 10 degrees: row centres 85, 75, ... -85, column centres five
// degrees past each multiple of ten. The rows and columns chosen, in the
// order written, and the corner of the grid they make.
TEST(ExportCells, TheCellsWhoseCentresLieInTheRegionMakeOneGrid)
{
    struct Case {
        const char* name;
        double west, east; // the grid's
        std::optional<TGeoRegion> region;
        std::int32_t firstRow, rows;
        std::vector<std::int32_t> columns;
        double cornerWest, cornerNorth;
    };
    const std::vector<Case> cases = {
        {"no region: the whole grid", -180, 180, std::nullopt, 0, 18, Range(0, 36), -180, 90},
        {"a box inside", -180, 180, TGeoRegion{0, 0, 30, 30}, 6, 3, Range(18, 21), 0, 30},
        {"centres on the edges are inside", -180, 180, TGeoRegion{-5, -5, 5, 5}, 8, 2, Range(17, 19), -10, 10},
        {"across the seam, east end first", -180, 180, TGeoRegion{160, -10, -160, 10}, 8, 2,
         Joined(Range(34, 36), Range(0, 2)), 160, 10},
        {"across the seam written past 180", -180, 180, TGeoRegion{160, -10, 200, 10}, 8, 2,
         Joined(Range(34, 36), Range(0, 2)), 160, 10},
        {"all but one column, across the seam", -180, 180, TGeoRegion{10, -90, 0, 90}, 0, 18,
         Joined(Range(19, 36), Range(0, 18)), 10, 90},
        {"the widest box: every column once, in order", -180, 180, TGeoRegion{-180, -90, 360, 90}, 0, 18,
         Range(0, 36), -180, 90},
        {"a 0..360 grid has no seam at 180", 0, 360, TGeoRegion{160, -10, -160, 10}, 8, 2, Range(16, 20), 160, 10},
        {"a 0..360 grid across its seam at 0", 0, 360, TGeoRegion{-20, -10, 20, 10}, 8, 2,
         Joined(Range(34, 36), Range(0, 2)), 340, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eg::ModelOf product(eg::DistinctGrid(18, 36, 90, -90, c.west, c.east), TCellType::Float32);
        const TExportCells cells = SelectExportCells(product.Model, c.region);
        EXPECT_EQ(cells.FirstRow, c.firstRow);
        EXPECT_EQ(cells.Rows, c.rows);
        EXPECT_EQ(cells.Columns, c.columns);
        EXPECT_DOUBLE_EQ(cells.West, c.cornerWest);
        EXPECT_DOUBLE_EQ(cells.North, c.cornerNorth);
        EXPECT_DOUBLE_EQ(cells.CellWidth, 10);
        EXPECT_DOUBLE_EQ(cells.CellHeight, 10);
    }
}

// A region without a cell centre, or one that takes both ends of a grid
// that stops short of going round the globe, is no grid to write.
TEST(ExportCells, ARegionThatIsNoGridIsRefused)
{
    struct Case {
        const char* name;
        double west, east;
        TGeoRegion region;
    };
    const std::vector<Case> cases = {
        {"between two centres", -180, 180, {1, 1, 2, 2}},
        {"between two rows' centres", -180, 180, {-180, 1, 180, 4}},
        {"outside a regional grid", -100, 100, {120, -10, 140, 10}},
        {"both ends of a grid short of the globe", -170, 170, {150, -10, -150, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eg::ModelOf product(eg::DistinctGrid(18, 34, 90, -90, c.west, c.east), TCellType::Float32);
        EXPECT_THROW(SelectExportCells(product.Model, c.region), ERegionNotExportable);
    }
}

// A set of cells drawn on a map (a polygon, a box on a reprojected view):
// the smallest grid that holds it, over the seam when that is narrower,
// and a cell of that grid outside the set written as missing.
TEST(ExportCells, ASetOfCellsMakesTheSmallestGridThatHoldsIt)
{
    struct Case {
        const char* name;
        double west, east; // the grid's: 36 columns of 10 degrees, 18 rows
        std::vector<std::pair<std::int32_t, std::int32_t>> cells; // row, column
        std::int32_t firstRow, rows;
        std::vector<std::int32_t> columns;
        double cornerWest;
    };
    const std::vector<Case> cases = {
        {"one cell", -180, 180, {{4, 7}}, 4, 1, Range(7, 8), -110},
        {"a diagonal: the box around it", -180, 180, {{2, 3}, {3, 4}, {5, 6}}, 2, 4, Range(3, 7), -150},
        {"both ends of a global grid: over the seam", -180, 180, {{8, 0}, {9, 1}, {8, 35}, {9, 34}}, 8, 2,
         Joined(Range(34, 36), Range(0, 2)), 160},
        {"both ends of a grid that is not global: across it", -100, 80, {{8, 0}, {8, 35}}, 8, 1, Range(0, 36), -100},
        {"the widest gap decides where the grid starts", -180, 180, {{0, 10}, {0, 20}, {0, 30}}, 0, 1, Range(10, 31),
         -80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, c.west, c.east);
        const eg::ModelOf product(grid, TCellType::Float32);
        TCellSet set;
        set.FirstRow = 18;
        set.ColumnsUsed.assign(36, false);
        for (const auto& [row, column] : c.cells) {
            set.FirstRow = std::min(set.FirstRow, row);
            set.EndRow = std::max(set.EndRow, row + 1);
            set.ColumnsUsed[std::size_t(column)] = true;
        }
        const auto in = c.cells;
        set.Contains = [in](std::int32_t row, std::int32_t column) {
            return std::find(in.begin(), in.end(), std::pair{row, column}) != in.end();
        };
        const TExportCells cells = SelectExportCells(product.Model, set);
        EXPECT_EQ(cells.FirstRow, c.firstRow);
        EXPECT_EQ(cells.Rows, c.rows);
        EXPECT_EQ(cells.Columns, c.columns);
        EXPECT_DOUBLE_EQ(cells.West, c.cornerWest);
        // Every cell of the set keeps its value; every other one is missing.
        for (std::int32_t r = 0; r < cells.Rows; ++r)
            for (const std::int32_t column : cells.Columns) {
                const std::int32_t row = cells.FirstRow + r;
                const float value = ExportedValue(product.Model, cells, row, column);
                if (set.Contains(row, column) && !std::isnan(product.Model.ValueAt(row, column)))
                    EXPECT_EQ(value, product.Model.ValueAt(row, column));
                else
                    EXPECT_TRUE(std::isnan(value)) << row << "," << column;
            }
    }
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    const eg::ModelOf product(grid, TCellType::Float32);
    TCellSet empty;
    empty.ColumnsUsed.assign(36, false);
    EXPECT_THROW(SelectExportCells(product.Model, empty), ERegionNotExportable);
}
