// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstddef>

namespace quorin {

class TNetCdfFile;
struct TGridVariable;

// Where the grid lies and how its cells are turned to put north on top and
// -180 at the left.
struct TGridPlacement {
    TGeoExtent Extent;
    // The file's first row is its southern row (latitudes ascending).
    bool FlipRows = false;
    // The file's column RollColumns becomes column 0 (a 0..360 axis).
    std::size_t RollColumns = 0;
};

// From the lat and lon coordinate variables (their centres widened by half a
// step to the outer edges), else the geospatial_* attributes, else the
// whole globe. A full circle of longitudes past 180 is rolled to start at
// -180; a regional grid wholly east of 180 is given as negative longitudes.
TGridPlacement PlaceGrid(const TNetCdfFile& file, const TGridVariable& grid);

} // namespace quorin
