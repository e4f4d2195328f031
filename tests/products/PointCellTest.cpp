// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointCell.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using namespace quorin;

namespace {

TGeoExtent Extent(double north, double south, double west, double east)
{
    TGeoExtent extent;
    extent.North = north;
    extent.South = south;
    extent.West = west;
    extent.East = east;
    return extent;
}

} // namespace

// A point on the edge between two cells is in the cell east or south of it;
// on the grid's own edges, where no cell lies beyond, in the row or column
// along that edge. Longitudes count whole turns away; a grid round the
// whole globe tells its east edge (180) from its west one (-180) by the
// number given.
TEST(PointCell, EdgesAndCornersBelongToOneCell)
{
    // 1-degree cells: the globe; 10 N..10 S, 10 W..10 E; 150 E..160 W.
    const TGeoExtent globe = Extent(90, -90, -180, 180);
    const TGeoExtent box = Extent(10, -10, -10, 10);
    const TGeoExtent across = Extent(10, -10, 150, 200);
    struct Case { const char* name; TGeoExtent extent; int rows, columns; double lat, lon; bool inside; int row, column; };
    const Case cases[] = {
        {"globe, north-west corner", globe, 180, 360, 90, -180, true, 0, 0},
        {"globe, north-east corner", globe, 180, 360, 90, 180, true, 0, 359},
        {"globe, south-west corner", globe, 180, 360, -90, -180, true, 179, 0},
        {"globe, south-east corner", globe, 180, 360, -90, 180, true, 179, 359},
        {"globe, west edge", globe, 180, 360, 20.5, -180, true, 69, 0},
        {"globe, east edge", globe, 180, 360, 20.5, 180, true, 69, 359},
        {"globe, north edge", globe, 180, 360, 90, 0.5, true, 0, 180},
        {"globe, south edge", globe, 180, 360, -90, 0.5, true, 179, 180},
        {"globe, edges between cells", globe, 180, 360, 45, 0, true, 45, 180},
        {"globe, east edge a turn on", globe, 180, 360, 0.5, 540, true, 89, 359},
        {"globe, 360 is 0", globe, 180, 360, 0.5, 360, true, 89, 180},
        {"globe, just west of the west edge", globe, 180, 360, 0.5, -180.25, true, 89, 359},
        {"globe, north of it", globe, 180, 360, 90.25, 0, false, 0, 0},
        {"globe, south of it", globe, 180, 360, -90.25, 0, false, 0, 0},
        {"box, north-west corner", box, 20, 20, 10, -10, true, 0, 0},
        {"box, south-east corner", box, 20, 20, -10, 10, true, 19, 19},
        {"box, east edge", box, 20, 20, 0.5, 10, true, 9, 19},
        {"box, east edge a turn on", box, 20, 20, 0.5, 370, true, 9, 19},
        {"box, west edge a turn on", box, 20, 20, 0.5, 350, true, 9, 0},
        {"box, edges between cells", box, 20, 20, 0, 0, true, 10, 10},
        {"box, east of it", box, 20, 20, 0.5, 10.25, false, 0, 0},
        {"box, north of it", box, 20, 20, 10.25, 0.5, false, 0, 0},
        {"across 180, its east edge west of 180", across, 20, 50, 0.5, -160, true, 9, 49},
        {"across 180, its west edge", across, 20, 50, 0.5, 150, true, 9, 0},
        {"across 180, on 180", across, 20, 50, 0.5, 180, true, 9, 30},
        {"across 180, on -180", across, 20, 50, 0.5, -180, true, 9, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t row = -1, column = -1;
        ASSERT_EQ(PointCell(c.extent, c.rows, c.columns, c.lat, c.lon, row, column), c.inside);
        if (!c.inside)
            continue;
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
}
