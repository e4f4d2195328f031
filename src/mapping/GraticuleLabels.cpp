// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule's labels: their texts, where each kind puts them, and the
// text drawn over a halo so that it stays readable on any background.
#include <cmath>
#include <cstdlib>

#include "GraticuleDrawer.h"
#include "Rounding.h"
#include "Utils.h"

namespace quorin::graticule {
namespace {

// The label sits at the line's crossing with the centre latitude when the
// view is well away from the equator, otherwise on the equator.
float LabelLatitude(const TMapping& m)
{
    return std::fabs(m.FCentreLat) >= 10 ? m.FCentreLat : 0.0f;
}

} // namespace

std::string MeridianText(std::int32_t lon)
{
    if (lon == 0)
        return "0" + DegreeSign;
    if (lon == 180 || lon == -180)
        return "180" + DegreeSign;
    if (lon < 0)
        return std::to_string(-lon) + DegreeSign + "W";
    return std::to_string(lon) + DegreeSign + "E";
}

std::string ParallelText(std::int32_t lat)
{
    if (lat == 0)
        return "0" + DegreeSign;
    if (lat < 0)
        return std::to_string(-lat) + DegreeSign + "S";
    return std::to_string(lat) + DegreeSign + "N";
}

// A label goes where its point projects; a point the projection refuses has
// no position, so its label is left out. The straight kinds place refused
// points too, and only their column is used.
void TGraticuleDrawer::MeridianLabel(std::int32_t lon, const std::string& text, std::int32_t textHeight)
{
    TMapping& m = FMapping;
    std::int32_t X = 0, Y = 0;
    switch (m.FKind) {
    case pkCylEquidistantFull:
    case pkCylEquidistantZoomed:
    case pkMercatorFull:
    case pkMercatorZoomed:
        m.GeoToPixel(float(lon), 0, X, Y);
        Label(X, m.FHeight - (3 * textHeight) / 4, text);
        return;
    case pkVanDerGrinten:
        if (m.GeoToPixel(float(lon), -3, X, Y))
            Label(X, Y, text);
        return;
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
    case pkOrthographic:
    case pkLinearisedOrthographic:
    case pkGnomonic:
    case pkGreatCircle:
    case pkLinearBased:
        if (m.GeoToPixel(float(lon), LabelLatitude(m), X, Y))
            Label(X, Y, text);
        return;
    case pkPolarStereographic:
        if (m.GeoToPixel(float(lon), m.FCentreLat, X, Y))
            Label(X, Y, text);
        return;
    case pkLambertConformalConic:
        LambertMeridianLabel(lon, text, textHeight);
        return;
    default: // nothing projects
        return;
    }
}

void TGraticuleDrawer::ParallelLabel(std::int32_t lat, const std::string& text, std::int32_t textWidth)
{
    TMapping& m = FMapping;
    std::int32_t X = 0, Y = 0;
    switch (m.FKind) {
    case pkCylEquidistantFull:
    case pkCylEquidistantZoomed:
    case pkMercatorFull:
    case pkMercatorZoomed:
        m.GeoToPixel(float(FRanges.LonFrom), float(lat), X, Y);
        Label(textWidth / 2 + 2, Y, text);
        return;
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
    case pkOrthographic:
    case pkLinearisedOrthographic:
    case pkPolarStereographic:
    case pkGnomonic:
    case pkGreatCircle: {
        // On the meridian nearest the centre, just left of it.
        const std::int32_t step = FRanges.LonStep;
        const std::int32_t nearest = ToInt32(RoundHalfEven(static_cast<long double>(m.FCentreLon) / step)) * step;
        if (m.GeoToPixel(float(nearest), float(lat), X, Y))
            Label(X - (4 * textWidth) / 5, Y, text);
        return;
    }
    case pkLambertConformalConic:
        LambertParallelLabel(lat, text, textWidth);
        return;
    default: // Van der Grinten and the linear-based view label meridians only
        return;
    }
}

// The cone's meridians fan out from the pole: each is labelled at the bottom
// edge, at the column where it has come a label's height into the raster.
void TGraticuleDrawer::LambertMeridianLabel(std::int32_t lon, const std::string& text, std::int32_t textHeight)
{
    TMapping& m = FMapping;
    const bool southern = m.FSouthern;
    const std::int32_t first = southern ? -89 : 1;
    const std::int32_t last = southern ? 0 : 87;
    std::int32_t X = 0, Y = 0;
    std::int32_t lat = first;
    for (; lat <= last; ++lat)
        if (m.GeoToPixel(float(lon), float(lat), X, Y) && Y + textHeight < m.FHeight)
            break;
    if (lat < last)
        Label(X, m.FHeight - (3 * textHeight) / 4, text);
}

// Each parallel is labelled at the left edge, where it first comes into the
// raster from the west.
void TGraticuleDrawer::LambertParallelLabel(std::int32_t lat, const std::string& text, std::int32_t textWidth)
{
    TMapping& m = FMapping;
    std::int32_t X = 0, Y = 0;
    std::int32_t lon = -179;
    for (; lon < 178; ++lon)
        if (m.GeoToPixel(float(lon), float(lat), X, Y) && X > 0 && X < 2 * textWidth && Y > 10 &&
            Y < m.GetHeight())
            break;
    if (lon < 178)
        Label(textWidth / 2 + 2, Y, text);
}

void TGraticuleDrawer::Label(std::int32_t X, std::int32_t Y, const std::string& text)
{
    const std::int32_t w = FCanvas.TextWidth(text);
    const std::int32_t h = FCanvas.TextHeight(text);
    if (X + w > FMapping.FWidth)
        return;
    X -= w / 2;
    if (X < 0)
        return;
    Y -= h / 2;
    const std::int32_t x = X + FStyle.OffsetX;
    const std::int32_t y = Y + FStyle.OffsetY;
    FCanvas.Font.Color = FStyle.OutlineColour;
    FCanvas.TextOut(x - 1, y - 1, text);
    FCanvas.TextOut(x - 1, y + 1, text);
    FCanvas.TextOut(x + 1, y - 1, text);
    FCanvas.TextOut(x + 1, y + 1, text);
    FCanvas.Font.Color = FStyle.TextColour;
    FCanvas.TextOut(x, y, text);
}

} // namespace quorin::graticule
