// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"
#include "RegionStatistics.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quorin {

// The cells of a grid a composite keeps: the whole grid, or the rows and
// columns whose centres lie in a region. A region across the antimeridian
// keeps the columns east of West, then those up to East, so that the kept
// columns still run eastwards without a gap.
struct TCompositeWindow {
    std::int32_t FirstRow = 0;
    std::int32_t Rows = 0;
    // The grid's columns in the order they are kept.
    std::vector<std::int32_t> Columns;
    // The centres of the kept rows (north first) and columns (eastwards,
    // past 180 where a region crosses the antimeridian).
    std::vector<double> Latitudes;
    std::vector<double> Longitudes;
    // The grid's steps in degrees between rows and between columns: the
    // window's edges lie half a step beyond its outer centres, which a
    // window one cell wide or high cannot tell by itself.
    double LatitudeStep = 0;
    double LongitudeStep = 0;

    std::size_t CellCount() const { return std::size_t(Rows) * Columns.size(); }
    bool Empty() const { return Rows == 0 || Columns.empty(); }
};

// The window of a model's grid (its cells are not needed), whole without a
// region. Empty when no cell centre lies in the region.
TCompositeWindow CompositeWindow(const TProductModel& grid, const std::optional<TGeoRegion>& region);

} // namespace quorin
