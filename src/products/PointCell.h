// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstdint>
#include <limits>

namespace quorin {

// The cell of a grid of `rows` x `columns` over `extent` that holds the
// point, for reads of one point (a series): a point on the edge between two
// cells belongs to the cell east of it, or south of it; on the grid's own
// eastern or southern edge, where no cell lies beyond, to the last column
// or row, and on its western or northern edge to the first. Longitudes are
// taken modulo 360; on a grid round the whole globe, 180 is its east edge
// and -180 its west one. False outside the grid.
bool PointCell(const TGeoExtent& extent, std::int32_t rows, std::int32_t columns, double lat, double lon,
               std::int32_t& row, std::int32_t& column);

// What a read of one point found in a product.
struct TPointCell {
    bool Inside = false; // the grid holds the point
    std::int32_t Row = 0;
    std::int32_t Column = 0;
    float Value = std::numeric_limits<float>::quiet_NaN(); // NaN when missing
};

} // namespace quorin
