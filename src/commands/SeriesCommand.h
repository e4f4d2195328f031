// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"

#include <cstdint>

namespace quorin {

class TProductModel;

// quorin --series LON,LAT FOLDER|PRODUCT...: the value at one point in each
// product of a sequence, as CSV on standard output.
extern const TCommand SeriesCommandEntry;

// The cell of a product's grid that holds the point. A point on the edge
// between two cells belongs to the cell east of it, or south of it; on the
// grid's own eastern or southern edge, where no cell lies beyond, to the
// last column or row. False outside the grid or without cells.
bool SeriesCell(const TProductModel& model, double lat, double lon, std::int32_t& row, std::int32_t& column);

} // namespace quorin
