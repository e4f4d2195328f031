// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace quorin {

class TCellSelection;
class TLoadFeedback;

// A box of latitude and longitude in degrees, edges included. West may lie
// east of East: the box then crosses the antimeridian, from West eastwards
// over 180 to East. Longitudes mean the same modulo 360, so a box given as
// 170..190 holds the cells a product on -180..180 places at -175.
struct TGeoRegion {
    double West = -180;
    double South = -90;
    double East = 180;
    double North = 90;

    bool CrossesAntimeridian() const { return West > East; }
    bool ContainsLatitude(double lat) const { return South <= lat && lat <= North; }
    // True when lon + 360 k lies within West..East for some whole k, East
    // read as East + 360 when the box crosses the antimeridian. Each turn
    // is added to whichever of the longitude and the edge is nearer zero,
    // never taken from a difference of the two: the sum then rounds as the
    // same degree written out does, so a longitude that is an edge plus
    // whole turns lands on that edge exactly and is inside (359.7 on the
    // edge -0.3, 190.1 on -169.9).
    bool ContainsLongitude(double lon) const;
    bool Contains(double lat, double lon) const { return ContainsLatitude(lat) && ContainsLongitude(lon); }
};

// The levels of the percentiles a region reports, as fractions.
constexpr std::array<double, 4> RegionPercentileLevels = {0.05, 0.25, 0.75, 0.95};

// The figures of the cells whose centres lie in a region. Figures are over
// the valid cells; a figure without a cell to come from is NaN.
struct TRegionStatistics {
    static constexpr double None = std::numeric_limits<double>::quiet_NaN();

    std::uint64_t Cells = 0;    // cells whose centres lie in the region
    std::uint64_t Valid = 0;
    std::uint64_t Missing = 0;
    std::uint64_t Positive = 0; // valid cells above zero: those of the geometric mean
    bool Logarithmic = false;   // a variable that varies by factors (IsLogarithmicVariable)
    double Min = None;
    double Max = None;
    double Mean = None;
    // Weighted by the cosine of each cell's centre latitude: a cell's area
    // on the sphere, on a grid of equal steps in degrees.
    double AreaWeightedMean = None;
    // Over the cells above zero, for a logarithmic variable only.
    double GeometricMean = None;
    double Median = None;
    std::array<double, 4> Percentiles = {None, None, None, None}; // at RegionPercentileLevels
};

// The figures of the model's cells in the region. The sums are shared over
// the processors in fixed blocks of rows merged in order, so the figures do
// not depend on the number of threads. The order statistics come from one
// copy of the valid values, selected in place (never sorted whole). The
// feedback, when given, is told the progress and may cancel (ELoadCancelled).
TRegionStatistics ComputeRegionStatistics(const TProductModel& model, const TGeoRegion& region,
                                          TLoadFeedback* feedback = nullptr);
// The same over any set of cells of the model's grid; a selection of
// another grid's size holds none of its cells.
TRegionStatistics ComputeRegionStatistics(const TProductModel& model, const TCellSelection& selection,
                                          TLoadFeedback* feedback = nullptr);

// The quantiles of the values at the given fractions (each 0..1, in
// increasing order) into `quantiles`, interpolating linearly between the
// closest ranks: at fraction q, rank h = q (n - 1), the value at floor(h)
// plus (h - floor(h)) times the step to the next one. NaN for no values.
// `values` (no NaN among them) is reordered.
void QuantilesOf(std::span<float> values, std::span<const double> fractions, std::span<double> quantiles);

} // namespace quorin
