// SPDX-License-Identifier: GPL-3.0-or-later
// Which meridians and parallels each kind draws, in whole degrees.
#include <cmath>

#include "GraticuleDrawer.h"
#include "Rounding.h"

namespace quorin::graticule {
namespace {

std::int32_t Truncated(long double v) { return static_cast<std::int32_t>(std::trunc(v)); }
std::int32_t Rounded(long double v) { return ToInt32(RoundHalfEven(v)); }

// The zoomed views draw only what their spans show, plus a degree either
// side. Where the view crosses the date line, the part beyond it becomes a
// second meridian range so that every longitude stays within -180..180.
void ViewRanges(const TMapping& m, TRanges& r)
{
    if (m.FKind == pkMercatorZoomed) {
        // Finer lines for the zoomed Mercator's usual 15-degree request.
        if (r.LonStep == 15)
            r.LonStep = 5;
        if (r.LatStep == 15)
            r.LatStep = 5;
    }
    const long double halfLon = 0.5L * m.FLonSpan;
    const long double halfLat = 0.5L * m.FLatSpan;
    r.LonFrom = Truncated(m.FCentreLon - halfLon) - 1;
    r.LonTo = Rounded(m.FCentreLon + halfLon) + 1;
    r.LatFrom = Truncated(m.FCentreLat - halfLat) - 1;
    r.LatTo = Rounded(m.FCentreLat + halfLat) + 1;
    if (m.FKind == pkLinearBased) {
        r.LonFrom = -179;
        r.LonTo = 179;
        r.LatFrom = 0;
        r.LatTo = 89;
    }
    if (r.LonFrom < -179) {
        r.HasSecond = true;
        r.SecondFrom = r.LonFrom + 360;
        r.SecondTo = 180;
        r.LonFrom = -179;
    }
    if (r.LonTo > 179) {
        r.HasSecond = true;
        r.SecondFrom = -180;
        r.SecondTo = r.LonTo - 360;
        r.LonTo = 179;
    }
    if (r.LatFrom < -89)
        r.LatFrom = -89;
    if (r.LatTo > 89)
        r.LatTo = 89;
}

} // namespace

bool IsStraightKind(std::uint8_t kind)
{
    return kind == pkCylEquidistantFull || kind == pkCylEquidistantZoomed || kind == pkMercatorFull ||
           kind == pkMercatorZoomed;
}

TRanges RangesFor(const TMapping& m, std::int32_t LonStep, std::int32_t LatStep)
{
    TRanges r;
    r.LonStep = LonStep;
    r.LatStep = LatStep;
    switch (m.FKind) {
    case pkVanDerGrinten: {
        const std::int32_t centre = Rounded(m.FCentreLon);
        r.LonFrom = centre - 179;
        r.LonTo = centre + 179;
        break;
    }
    case pkAzimuthalEquidistant:
        // The fixed-scale view shows the whole globe: a fixed, sparse grid.
        r.LonFrom = -180;
        r.LonStep = 30;
        r.LatStep = 15;
        break;
    case pkAzimuthalEquidistantWide:
        r.LonFrom = -180;
        if (m.FLatSpan == 0) {
            r.LonStep = 30;
            r.LatStep = 30;
        }
        break;
    case pkOrthographic:
    case pkLinearisedOrthographic:
    case pkGnomonic:
        r.LonFrom = -180;
        break;
    case pkCylEquidistantZoomed:
    case pkMercatorZoomed:
    case pkLinearBased:
        ViewRanges(m, r);
        break;
    default:
        break;
    }
    return r;
}

} // namespace quorin::graticule
