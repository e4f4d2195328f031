// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CellSelection.h"
#include "RegionStatistics.h"
#include "ZelMapping.h"

#include <memory>
#include <optional>
#include <vector>

namespace quorin {

// A place on the globe, degrees.
struct TGeoPoint {
    double Lat = 0;
    double Lon = 0;
};
// Lines of places, each drawn through its points in order; a break between
// two lines is a part of the outline that has no place (off the world).
using TGeoOutline = std::vector<std::vector<TGeoPoint>>;

// A point of a view, in the pixels of the view's whole mapping.
struct TScreenPoint {
    double X = 0;
    double Y = 0;
};

// A shape drawn on a reprojected view: a rectangle (two opposite corners)
// or a polygon of its corners, closed from the last back to the first.
struct TScreenShape {
    bool Rectangle = false;
    std::vector<TScreenPoint> Corners;

    bool Empty() const { return Corners.size() < (Rectangle ? 2u : 3u); }
    // Inside the rectangle, edges included; inside the polygon by the
    // even-odd rule.
    bool Contains(double x, double y) const;
    // The corners in order round the shape (a rectangle's four).
    std::vector<TScreenPoint> Outline() const;
};

// The region the window takes its figures over, and what export takes.
struct TWindowRegion {
    // Set when the region is exactly a box of latitude and longitude (a
    // Shift+drag on the native view); the shape is then empty.
    std::optional<TGeoRegion> Box;
    // Otherwise the shape drawn, and the view's mapping at that moment:
    // the cells whose centres it showed inside the shape are the region,
    // whichever way the view turns afterwards.
    TScreenShape Shape;
    TMapping Mapping;
    // Where the region lies, densified, for drawing over any view.
    TGeoOutline Outline;
    // Of the product shown; null while it is being worked out.
    std::shared_ptr<const TCellSelection> Selection;
};

} // namespace quorin
