// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionSelection.h"

#include "GraticuleView.h"
#include "LoadFeedback.h"
#include "ProductModel.h"
#include "ShareWork.h"
#include "SharedCancel.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorin {

namespace {

// Samples across the larger side of a shape's inside: enough to find the
// places it shows without costing more than the cells it selects.
constexpr int LatticeSamples = 256;
// Rows of cells handed out together.
constexpr std::int32_t RowsPerUnit = 8;
// Degrees between the points of a box's densified edges.
constexpr double BoxStepDegrees = 0.5;
// Pixels between the points read back from a shape's border.
constexpr double BorderStepPixels = 2;

double WrappedDifference(double a, double b)
{
    return std::fabs(std::remainder(a - b, 360.0));
}

// The place a view's pixel shows, if it shows one of the world.
bool PlaceAt(TMapping& mapping, double x, double y, float& lat, float& lon)
{
    const std::int32_t px = std::int32_t(std::lround(x)), py = std::int32_t(std::lround(y));
    return WithinWorldOnce(mapping, px, py) && mapping.PixelToGeo(px, py, lon, lat) && std::fabs(lat) <= 90;
}

// The samples of a shape read back as places: the border a pixel apart,
// the inside on a lattice; and the most the place steps between
// neighbouring samples, which bounds how far beyond them a place between
// them can lie.
class TPlaceSampler {
public:
    explicit TPlaceSampler(TMapping& mapping) : FMapping(mapping) {}

    // A run of samples, each a neighbour of the one before.
    void BeginRun() { FHasLast = false; }
    void Sample(double x, double y)
    {
        float lat = 0, lon = 0;
        if (!PlaceAt(FMapping, x, y, lat, lon)) {
            FHasLast = false;
            return;
        }
        if (FHasLast)
            FStep = std::max({FStep, std::fabs(double(lat) - FLastLat), WrappedDifference(lon, FLastLon)});
        FLastLat = lat;
        FLastLon = lon;
        FHasLast = true;
        FLatitudes.push_back(lat);
        FLongitudes.push_back(std::remainder(double(lon), 360.0));
    }

    std::vector<double> FLatitudes, FLongitudes;
    double FStep = 0;

private:
    TMapping& FMapping;
    bool FHasLast = false;
    double FLastLat = 0, FLastLon = 0;
};

// The narrowest span of longitudes holding all of them: the circle less its
// widest gap. West above East when it crosses the antimeridian.
std::pair<double, double> LongitudeSpan(std::vector<double> longitudes, double& gap)
{
    std::sort(longitudes.begin(), longitudes.end());
    gap = longitudes.front() + 360 - longitudes.back();
    double west = longitudes.front(), east = longitudes.back();
    for (std::size_t k = 1; k < longitudes.size(); ++k)
        if (const double g = longitudes[k] - longitudes[k - 1]; g > gap) {
            gap = g;
            west = longitudes[k];
            east = longitudes[k - 1];
        }
    return {west, east};
}

} // namespace

bool TScreenShape::Contains(double x, double y) const
{
    if (Empty())
        return false;
    if (Rectangle) {
        const TScreenPoint& a = Corners[0];
        const TScreenPoint& b = Corners[1];
        return std::min(a.X, b.X) <= x && x <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= y &&
               y <= std::max(a.Y, b.Y);
    }
    bool inside = false;
    for (std::size_t i = 0, j = Corners.size() - 1; i < Corners.size(); j = i++) {
        const TScreenPoint& p = Corners[i];
        const TScreenPoint& q = Corners[j];
        if ((p.Y > y) != (q.Y > y) && x < (q.X - p.X) * (y - p.Y) / (q.Y - p.Y) + p.X)
            inside = !inside;
    }
    return inside;
}

std::vector<TScreenPoint> TScreenShape::Outline() const
{
    if (!Rectangle || Corners.size() < 2)
        return Corners;
    const TScreenPoint& a = Corners[0];
    const TScreenPoint& b = Corners[1];
    return {a, {b.X, a.Y}, b, {a.X, b.Y}};
}

bool CentreOnView(TMapping& mapping, double lat, double lon, float& x, float& y)
{
    if (mapping.GeoToPixelF(float(lon), float(lat), x, y)) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        return WithinWorldOnce(mapping, std::int32_t(std::lround(x)), std::int32_t(std::lround(y)));
    }
    // The engine's forward stops well short of the globe's limb, where the
    // view still draws cells through the inverse. The view's projection
    // carries it on up to the limb; a centre there counts where the view
    // draws the world on its pixel, not on the background beside the disc.
    const graticule::TViewProjection view(mapping, mapping.FWidth, mapping.FHeight);
    double X = 0, Y = 0;
    if (!view.ProjectPastForward(lon, lat, X, Y))
        return false;
    x = float(X);
    y = float(Y);
    float placeLat = 0, placeLon = 0;
    return PlaceAt(mapping, x, y, placeLat, placeLon);
}

std::optional<TGeoRegion> BoundsOnView(TMapping mapping, const TScreenShape& shape, double cellDegrees)
{
    if (shape.Empty())
        return std::nullopt;
    TPlaceSampler sampler(mapping);
    const std::vector<TScreenPoint> corners = shape.Outline();
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const TScreenPoint& a = corners[k];
        const TScreenPoint& b = corners[(k + 1) % corners.size()];
        const int steps = std::max(1, int(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y))));
        sampler.BeginRun();
        for (int s = 0; s <= steps; ++s)
            sampler.Sample(a.X + (b.X - a.X) * s / steps, a.Y + (b.Y - a.Y) * s / steps);
    }
    double left = corners[0].X, right = left, top = corners[0].Y, bottom = top;
    for (const TScreenPoint& p : corners) {
        left = std::min(left, p.X), right = std::max(right, p.X);
        top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    }
    const double step = std::max(1.0, std::max(right - left, bottom - top) / LatticeSamples);
    // Rows and columns of the lattice: each sample a neighbour of those
    // beside it in both directions.
    for (double y = top; y <= bottom; y += step) {
        sampler.BeginRun();
        for (double x = left; x <= right; x += step)
            if (shape.Contains(x, y))
                sampler.Sample(x, y);
            else
                sampler.BeginRun();
    }
    for (double x = left; x <= right; x += step) {
        sampler.BeginRun();
        for (double y = top; y <= bottom; y += step)
            if (shape.Contains(x, y))
                sampler.Sample(x, y);
            else
                sampler.BeginRun();
    }
    if (sampler.FLatitudes.empty())
        return std::nullopt;
    const double margin = sampler.FStep + 2 * cellDegrees;
    const auto [lowest, highest] = std::minmax_element(sampler.FLatitudes.begin(), sampler.FLatitudes.end());
    TGeoRegion bounds{-180, std::max(-90.0, *lowest - margin), 180, std::min(90.0, *highest + margin)};
    // A pole inside the shape: every longitude meets there.
    bool pole = false;
    for (double lat : {90.0, -90.0}) {
        float x = 0, y = 0;
        if (CentreOnView(mapping, lat, 0, x, y) && shape.Contains(x, y)) {
            pole = true;
            (lat > 0 ? bounds.North : bounds.South) = lat;
        }
    }
    double gap = 0;
    const auto [west, east] = LongitudeSpan(sampler.FLongitudes, gap);
    if (!pole && gap > 2 * margin) {
        bounds.West = std::remainder(west - margin, 360.0);
        bounds.East = std::remainder(east + margin, 360.0);
        if (bounds.East == bounds.West)
            bounds.East = bounds.West + 360;
    }
    return bounds;
}

TCellSelection SelectCellsOnView(const TProductModel& model, const TMapping& mapping, const TScreenShape& shape,
                                 TLoadFeedback* feedback)
{
    TCellSelection selection(model.Rows, model.Columns);
    if (!model.HasCells())
        return selection;
    const double cellDegrees = std::max((model.Extent.North - model.Extent.South) / model.Rows,
                                        (model.Extent.East - model.Extent.West) / model.Columns);
    const std::optional<TGeoRegion> bounds = BoundsOnView(mapping, shape, cellDegrees);
    if (!bounds)
        return selection;
    const TCellSelection candidates = TCellSelection::OfRegion(model, *bounds);
    const std::int32_t first = candidates.FirstRow(), end = candidates.EndRow();
    if (first >= end)
        return selection;
    const std::int64_t units = (end - first + RowsPerUnit - 1) / RowsPerUnit;
    const TWorkShare share(units);
    // The transforms are not declared const: each worker its own mapping.
    std::vector<TMapping> own(share.Workers(), mapping);
    std::atomic<std::int64_t> done{0};
    StopIfCancelled(feedback);
    share.Units([&](unsigned worker, std::int64_t unit) {
        // Only the calling thread speaks to the feedback.
        if (worker == 0 && feedback) {
            StopIfCancelled(feedback);
            feedback->Progress(double(done.load()) / double(units));
        }
        TMapping& m = own[worker];
        const std::int32_t from = first + std::int32_t(unit) * RowsPerUnit;
        const std::int32_t to = std::min(end, from + RowsPerUnit);
        for (std::int32_t r = from; r < to; ++r) {
            std::vector<TColumnSpan> spans;
            for (const TColumnSpan& span : candidates.RowSpans(r))
                for (std::int32_t c = span.First; c < span.End; ++c) {
                    double lat = 0, lon = 0;
                    model.CellCentre(r, c, lat, lon);
                    float x = 0, y = 0;
                    if (!CentreOnView(m, lat, lon, x, y) || !shape.Contains(x, y))
                        continue;
                    if (!spans.empty() && spans.back().End == c)
                        ++spans.back().End;
                    else
                        spans.push_back({c, c + 1});
                }
            selection.SetRow(r, std::move(spans));
        }
        ++done;
    });
    StopIfCancelled(feedback);
    if (feedback)
        feedback->Progress(1.0);
    return selection;
}

TGeoOutline BoxOutline(const TGeoRegion& box)
{
    const double east = box.CrossesAntimeridian() ? box.East + 360 : box.East;
    std::vector<TGeoPoint> ring;
    const auto edge = [&ring](TGeoPoint from, TGeoPoint to) {
        const int steps = std::max(1, int(std::ceil(std::max(std::fabs(to.Lat - from.Lat), std::fabs(to.Lon - from.Lon)) /
                                                    BoxStepDegrees)));
        for (int s = 0; s < steps; ++s)
            ring.push_back({from.Lat + (to.Lat - from.Lat) * s / steps, from.Lon + (to.Lon - from.Lon) * s / steps});
    };
    edge({box.North, box.West}, {box.North, east});
    edge({box.North, east}, {box.South, east});
    edge({box.South, east}, {box.South, box.West});
    edge({box.South, box.West}, {box.North, box.West});
    ring.push_back(ring.front());
    return {ring};
}

TGeoOutline ShapeOutline(TMapping mapping, const TScreenShape& shape)
{
    TGeoOutline outline;
    const std::vector<TScreenPoint> corners = shape.Outline();
    bool open = false;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const TScreenPoint& a = corners[k];
        const TScreenPoint& b = corners[(k + 1) % corners.size()];
        const int steps = std::max(1, int(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y) / BorderStepPixels)));
        for (int s = 0; s < steps || (k + 1 == corners.size() && s == steps); ++s) {
            float lat = 0, lon = 0;
            if (!PlaceAt(mapping, a.X + (b.X - a.X) * s / steps, a.Y + (b.Y - a.Y) * s / steps, lat, lon)) {
                open = false;
                continue;
            }
            if (!open)
                outline.emplace_back();
            open = true;
            outline.back().push_back({lat, lon});
        }
    }
    return outline;
}

} // namespace quorin
