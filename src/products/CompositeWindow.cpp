// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeWindow.h"

#include <cmath>

namespace quorin {

namespace {

// Centre of row or column `i` of `count` equal steps from `from` to `to`.
double Centre(double from, double to, std::int32_t count, std::int32_t i)
{
    return from + (double(i) + 0.5) * (to - from) / double(count);
}

} // namespace

TCompositeWindow CompositeWindow(const TProductModel& grid, const std::optional<TGeoRegion>& region)
{
    TCompositeWindow window;
    const TGeoExtent& e = grid.Extent;
    std::int32_t first = -1, end = -1;
    for (std::int32_t row = 0; row < grid.Rows; ++row) {
        const double lat = Centre(e.North, e.South, grid.Rows, row);
        if (region && !region->ContainsLatitude(lat))
            continue;
        if (first < 0)
            first = row;
        end = row + 1;
        window.Latitudes.push_back(lat);
    }
    if (first < 0)
        return {};
    window.FirstRow = first;
    window.Rows = end - first;
    window.LatitudeStep = std::fabs(e.North - e.South) / double(grid.Rows);
    window.LongitudeStep = std::fabs(e.East - e.West) / double(grid.Columns);
    std::vector<std::int32_t> kept;
    for (std::int32_t column = 0; column < grid.Columns; ++column)
        if (!region || region->ContainsLongitude(Centre(e.West, e.East, grid.Columns, column)))
            kept.push_back(column);
    // A box is one arc of the circle of longitudes, so on a grid around the
    // whole circle its columns leave at most one gap; when they touch both
    // edges of the grid, the box goes over the grid's east edge, and the
    // columns after the gap come first, those before it a turn further
    // east, so that the kept columns run eastwards without a jump.
    std::size_t gap = 0;
    for (std::size_t i = 1; i < kept.size(); ++i)
        if (kept[i] != kept[i - 1] + 1)
            gap = i;
    const bool aroundTheGlobe = std::abs(e.East - e.West - 360) < 1e-6;
    if (!aroundTheGlobe)
        gap = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::size_t i = (gap + k) % kept.size();
        const double lon = Centre(e.West, e.East, grid.Columns, kept[i]);
        window.Columns.push_back(kept[i]);
        window.Longitudes.push_back(i < gap ? lon + 360 : lon);
    }
    if (window.Columns.empty())
        return {};
    return window;
}

} // namespace quorin
