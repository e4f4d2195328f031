// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeWindow.h"

#include <gtest/gtest.h>
#include <vector>

using namespace quorin;

// A global grid of 6 rows and 12 columns: 30-degree cells, centres at
// 75, 45, ... -75 N and -165, -135, ... 165 E.
TEST(CompositeWindow, KeepsTheCellsWhoseCentresLieInTheRegionRunningEastwards)
{
    // Only the shape is set: the window follows from rows, columns and extent, and no cell values
    // are supplied.
    TProductModel grid;
    grid.Rows = 6;
    grid.Columns = 12;
    struct Case {
        const char* name;
        // The region's numbers run west, south, east, north, unlike an extent, which runs north,
        // south, west, east.
        std::optional<TGeoRegion> region;
        std::int32_t firstRow, rows;
        std::vector<std::int32_t> columns;
        std::vector<double> longitudes;
    };
    // Longitudes count upwards from the window's first cell, so they rise without a jump: column 0
    // is 195 when it follows 165, but -165 when it comes first.
    const std::vector<Case> cases = {
        {"whole", std::nullopt, 0, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {-165, -135, -105, -75, -45, -15, 15, 45, 75, 105, 135, 165}},
        {"a box, edges included", TGeoRegion{-45, -15, 15, 45}, 1, 3, {4, 5, 6}, {-45, -15, 15}},
        {"across the antimeridian", TGeoRegion{130, 0, -140, 90}, 0, 3, {10, 11, 0}, {135, 165, 195}},
        {"past 180", TGeoRegion{130, 0, 220, 90}, 0, 3, {10, 11, 0}, {135, 165, 195}},
        {"on 0..360 longitudes", TGeoRegion{190, -90, 260, 90}, 0, 6, {0, 1, 2}, {-165, -135, -105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCompositeWindow w = CompositeWindow(grid, c.region);
        EXPECT_EQ(w.FirstRow, c.firstRow);
        EXPECT_EQ(w.Rows, c.rows);
        EXPECT_EQ(w.Columns, c.columns);
        EXPECT_EQ(w.Longitudes, c.longitudes);
        ASSERT_EQ(w.Latitudes.size(), std::size_t(c.rows));
        EXPECT_DOUBLE_EQ(w.Latitudes.front(), 75 - 30 * c.firstRow);
    }
}

TEST(CompositeWindow, ARegionBetweenTheCellCentresIsEmpty)
{
    TProductModel grid;
    grid.Rows = 6;
    grid.Columns = 12;
    // The region lies within the cell spanning 0 to 30 both ways, whose centre at 15, 15 is
    // outside it. Overlap alone does not keep a cell.
    EXPECT_TRUE(CompositeWindow(grid, TGeoRegion{0, 0, 10, 10}).Empty());
    grid.Extent = {10, -10, 0, 40}; // a regional grid: the region lies beside it
    grid.Columns = 4;
    grid.Rows = 2;
    EXPECT_TRUE(CompositeWindow(grid, TGeoRegion{100, -5, 120, 5}).Empty());
    // Ten-degree cells centred at 5, 15, 25 and 35 E: the first two lie within 0 to 20.
    EXPECT_EQ(CompositeWindow(grid, TGeoRegion{0, -5, 20, 5}).Columns, (std::vector<std::int32_t>{0, 1}));
}
