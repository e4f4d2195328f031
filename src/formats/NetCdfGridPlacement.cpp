// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfGridPlacement.h"

#include "NetCdfFile.h"
#include "NetCdfVariableChoice.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <netcdf.h>

namespace quorin {

namespace {

// The outer edges of an axis, Low < High, and whether its stored order runs
// from High down to Low.
struct TAxisEdges {
    double Low = 0;
    double High = 0;
    bool Ascending = false;
};

// The axis from its coordinate variable: the variable named after the
// dimension, one-dimensional on it, holding at least two distinct centres.
std::optional<TAxisEdges> FromCoordinates(const TNetCdfFile& file, int dimid, std::size_t count)
{
    const std::string name = file.DimensionName(dimid);
    const int varid = file.FindVariable(name);
    if (varid < 0 || count < 2)
        return std::nullopt;
    const std::vector<int> dims = file.VariableDimensions(varid);
    if (dims.size() != 1 || dims[0] != dimid)
        return std::nullopt;
    double first = 0, last = 0;
    const std::size_t start = 0, end = count - 1;
    if (nc_get_var1_double(file.Id(), varid, &start, &first) != NC_NOERR || nc_get_var1_double(file.Id(), varid, &end, &last) != NC_NOERR)
        return std::nullopt;
    if (!std::isfinite(first) || !std::isfinite(last) || first == last)
        return std::nullopt;
    const long double halfStep = std::fabs(static_cast<long double>(last) - first) / (count - 1) / 2;
    TAxisEdges edges;
    edges.Low = double(std::min(first, last) - halfStep);
    edges.High = double(std::max(first, last) + halfStep);
    edges.Ascending = first < last;
    return edges;
}

std::optional<TAxisEdges> FromAttributes(const TNetCdfFile& file, const char* minName, const char* maxName)
{
    const std::optional<double> low = file.Number(NC_GLOBAL, minName);
    const std::optional<double> high = file.Number(NC_GLOBAL, maxName);
    if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high) || !(*low < *high))
        return std::nullopt;
    return TAxisEdges{*low, *high, true};
}

// Coordinates kept in single precision are good to about seven digits: the
// edges worked out from a 1/12-degree grid's centres lie some millionths of
// a degree off, and so would every cell centre worked out from them, unlike
// those of the same grid read from a raw product. A regular grid of whole
// cells per degree, or of whole degrees per cell (as every archive grid
// is), has its edges on whole multiples of such a unit: edges within this
// share of a step of those multiples, the right number of steps apart, are
// taken as lying on them exactly, so that one cell has one centre whatever
// the format.
constexpr long double EdgeSnapShare = 1e-2;

void SnapToUnits(double& low, double& high, std::size_t count)
{
    if (count == 0)
        return;
    const long double step = (static_cast<long double>(high) - low) / count;
    if (!(step > 0))
        return;
    // The unit's count in a degree and in a step.
    const long double perDegree = step < 1 ? std::nearbyint(1 / step) : 1;
    const long double perStep = step < 1 ? 1 : std::nearbyint(step);
    const long double lowUnits = std::nearbyint(low * perDegree);
    const long double highUnits = std::nearbyint(high * perDegree);
    if (highUnits - lowUnits != perStep * static_cast<long double>(count))
        return;
    const long double snappedLow = lowUnits / perDegree, snappedHigh = highUnits / perDegree;
    const long double tolerance = EdgeSnapShare * step;
    if (std::fabs(snappedLow - low) > tolerance || std::fabs(snappedHigh - high) > tolerance)
        return;
    low = double(snappedLow);
    high = double(snappedHigh);
}

void PlaceLatitudes(const TNetCdfFile& file, const TGridVariable& grid, TGridPlacement& placement)
{
    if (const auto edges = FromCoordinates(file, grid.LatDimension, grid.Rows)) {
        placement.Extent.South = edges->Low;
        placement.Extent.North = edges->High;
        placement.FlipRows = edges->Ascending;
    } else if (const auto bounds = FromAttributes(file, "geospatial_lat_min", "geospatial_lat_max")) {
        // Without coordinates the rows are taken as L3m files write them,
        // north first.
        placement.Extent.South = bounds->Low;
        placement.Extent.North = bounds->High;
    }
    SnapToUnits(placement.Extent.South, placement.Extent.North, grid.Rows);
}

// Coordinates kept in single precision place a west edge at 180 E a few
// millionths of a degree short of it: a grid whose edge lies within this
// share of a step below 180 starts there, and is moved to -180 like one
// east of it.
constexpr long double WestEdgeRounding = 1e-3;

void PlaceLongitudes(const TNetCdfFile& file, const TGridVariable& grid, TGridPlacement& placement)
{
    if (const auto edges = FromCoordinates(file, grid.LonDimension, grid.Columns)) {
        placement.Extent.West = edges->Low;
        placement.Extent.East = edges->High;
    } else if (const auto bounds = FromAttributes(file, "geospatial_lon_min", "geospatial_lon_max")) {
        placement.Extent.West = bounds->Low;
        placement.Extent.East = bounds->High;
    }
    TGeoExtent& extent = placement.Extent;
    const long double width = static_cast<long double>(extent.East) - extent.West;
    const long double step = width / grid.Columns;
    const bool fullCircle = std::fabs(width - 360.0L) <= step / 2;
    if (fullCircle && extent.East > 180 + step / 2) {
        const long double roll = std::nearbyint((180.0L - extent.West) / step);
        const auto columns = static_cast<long double>(grid.Columns);
        placement.RollColumns = std::size_t(std::fmod(std::fmod(roll, columns) + columns, columns));
        extent.West = double(extent.West + placement.RollColumns * step - 360.0L);
        extent.East = double(extent.West + width);
    } else if (!fullCircle && extent.West >= 180 - step * WestEdgeRounding) {
        extent.West -= 360;
        extent.East -= 360;
    }
    SnapToUnits(extent.West, extent.East, grid.Columns);
}

} // namespace

TGridPlacement PlaceGrid(const TNetCdfFile& file, const TGridVariable& grid)
{
    TGridPlacement placement;
    PlaceLatitudes(file, grid, placement);
    PlaceLongitudes(file, grid, placement);
    return placement;
}

} // namespace quorin
