// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule's lines: straight across the raster for the cylindrical
// kinds, otherwise sampled once per degree and split where the projection
// refuses a point.
#include <algorithm>
#include <cstdlib>

#include "GraticuleDrawer.h"

namespace quorin::graticule {
namespace {

// Reduced into -180..180 by whole turns.
std::int32_t ReducedLongitude(std::int32_t lon)
{
    while (lon > 180)
        lon -= 360;
    while (lon < -180)
        lon += 360;
    return lon;
}

// Room for one sampled line: a parallel from 180 down to -180.
constexpr std::size_t RunCapacity = 361;

} // namespace

TGraticuleDrawer::TGraticuleDrawer(TMapping& mapping, TCanvas& canvas, const TRanges& ranges, const TStyle& style)
    : FMapping(mapping), FCanvas(canvas), FRanges(ranges), FStyle(style)
{
    FRun.reserve(RunCapacity);
}

void TGraticuleDrawer::Meridians(std::int32_t From, std::int32_t To)
{
    const std::int32_t step = FRanges.LonStep;
    for (std::int32_t k = From / step; k <= To / step; ++k) {
        const std::int32_t lon = ReducedLongitude(step * k);
        const std::string text = MeridianText(lon);
        const std::int32_t textHeight = FCanvas.TextHeight(text);
        if (IsStraightKind(FMapping.FKind))
            StraightMeridian(lon, textHeight);
        else
            SampledMeridian(lon);
        if (!FStyle.NoLabels)
            MeridianLabel(lon, text, textHeight);
    }
}

void TGraticuleDrawer::Parallels()
{
    const std::int32_t step = FRanges.LatStep;
    for (std::int32_t j = FRanges.LatFrom / step; j <= FRanges.LatTo / step; ++j) {
        const std::int32_t lat = step * j;
        const std::string text = ParallelText(lat);
        const std::int32_t textWidth = FCanvas.TextWidth(text);
        if (IsStraightKind(FMapping.FKind))
            StraightParallel(lat, textWidth);
        else
            SampledParallel(float(lat), FRanges.LonFrom, FRanges.LonTo);
        if (!FStyle.NoLabels)
            ParallelLabel(lat, text, textWidth);
    }
}

void TGraticuleDrawer::SpecialParallel(float lat)
{
    if (IsStraightKind(FMapping.FKind)) {
        std::int32_t X = 0, Y = 0;
        FMapping.GeoToPixel(-179, lat, X, Y);
        FCanvas.MoveTo(FStyle.OffsetX, Y + FStyle.OffsetY);
        FCanvas.LineTo(FMapping.FWidth + FStyle.OffsetX - 2, Y + FStyle.OffsetY);
    } else {
        SampledParallel(lat, -179, 179);
    }
}

// The straight kinds place points off the raster too (the zoomed Mercator
// only refuses them), so the ends are used whatever the result. The line
// stops short of the bottom edge by the label's height.
void TGraticuleDrawer::StraightMeridian(std::int32_t lon, std::int32_t textHeight)
{
    std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    FMapping.GeoToPixel(float(lon), float(FRanges.LatFrom), X1, Y1);
    FMapping.GeoToPixel(float(lon), float(FRanges.LatTo), X2, Y2);
    FCanvas.MoveTo(X1 + FStyle.OffsetX, FMapping.FHeight + FStyle.OffsetY - textHeight);
    FCanvas.LineTo(X2 + FStyle.OffsetX, Y2 + FStyle.OffsetY);
}

void TGraticuleDrawer::SampledMeridian(std::int32_t lon)
{
    for (std::int32_t lat = FRanges.LatTo; lat >= FRanges.LatFrom; --lat)
        AddSample(float(lon), float(lat));
    EndRun();
}

// Starts right of the parallel's label.
void TGraticuleDrawer::StraightParallel(std::int32_t lat, std::int32_t textWidth)
{
    std::int32_t X = 0, Y = 0;
    FMapping.GeoToPixel(float(FRanges.LonFrom), float(lat), X, Y);
    FCanvas.MoveTo(textWidth + 4 + FStyle.OffsetX, Y + FStyle.OffsetY);
    FCanvas.LineTo(FMapping.FWidth + FStyle.OffsetX - 2, Y + FStyle.OffsetY);
}

void TGraticuleDrawer::SampledParallel(float lat, std::int32_t lonFrom, std::int32_t lonTo)
{
    for (std::int32_t lon = lonTo; lon >= lonFrom; --lon)
        AddSample(float(lon), lat);
    EndRun();
}

// Points far outside the raster are pulled in to a margin around it, which
// keeps the canvas's coordinates small without changing what shows.
void TGraticuleDrawer::AddSample(float lon, float lat)
{
    std::int32_t X = 0, Y = 0;
    if (!FMapping.GeoToPixel(lon, lat, X, Y)) {
        EndRun();
        return;
    }
    const std::int32_t maxX = FMapping.GetPlotWidth() + 100;
    const std::int32_t maxY = FMapping.GetLargerSide() + std::abs(FMapping.GetYOffset()) + 100;
    X = std::min(std::max(X, -100), maxX);
    Y = std::min(std::max(Y, -100), maxY);
    FRun.push_back({X + FStyle.OffsetX, Y + FStyle.OffsetY});
}

void TGraticuleDrawer::EndRun()
{
    if (FRun.size() >= 2)
        FCanvas.Polyline(FRun.data(), int(FRun.size()));
    FRun.clear();
}

} // namespace quorin::graticule
