// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointCell.h"

#include <cmath>

namespace quorin {

// The scale is applied after the distance, not as a cell size before it: a
// point on an edge of the archive's grids (whose cells are 1/12 or 1/24 of
// a degree, not a binary fraction) then gives the edge's whole number
// exactly, and belongs to the cell east or south of it, never to the one
// west or north by a rounding.
bool PointCell(const TGeoExtent& extent, std::int32_t rows, std::int32_t columns, double lat, double lon,
               std::int32_t& row, std::int32_t& column)
{
    if (rows <= 0 || columns <= 0 || !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    const double height = extent.North - extent.South;
    const double width = extent.East - extent.West;
    if (!(height > 0) || !(width > 0))
        return false;
    const double fromWest = lon - extent.West;
    double east = std::fmod(fromWest, 360.0);
    if (east < 0)
        east += 360.0;
    // A grid that closes the circle has its east edge on its west edge's
    // meridian, and only the number given tells which edge is meant: a
    // longitude whole turns east of the west edge (180 on a -180..180 grid)
    // is on the east edge, the west edge itself on the west edge.
    if (east == 0 && fromWest > 0 && width == 360.0)
        east = width;
    double r = std::floor((extent.North - lat) * rows / height);
    double c = std::floor(east * columns / width);
    // No cell lies south of the grid's southern edge or east of its eastern
    // one: a point on them is in the last row or column.
    if (lat == extent.South)
        r = rows - 1;
    if (east == width)
        c = columns - 1;
    if (r < 0 || r >= rows || c < 0 || c >= columns)
        return false;
    row = std::int32_t(r);
    column = std::int32_t(c);
    return true;
}

} // namespace quorin
