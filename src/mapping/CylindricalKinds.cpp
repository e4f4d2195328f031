// SPDX-License-Identifier: GPL-3.0-or-later
// Cylindrical kinds, computed straight in pixels: the global equirectangular
// layout (kind 1), the zoomed equirectangular view (kinds 2 and 14) and the
// two Mercator views (kinds 5 and 6).
#include "FpGuard.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin::kinds {
namespace {

TForward Pixels(long double X, long double Y) { return {X, Y, 2, true}; }

// Longitude east of the centre, reduced into one turn.
bool LongitudeFromCentre(const TMapping& m, float Lon, float& L)
{
    L = Lon - m.FCentreLon;
    return ReduceLongitude(L);
}

} // namespace

// Kind 1 puts column 0 at 180 degrees west and row 0 at the north pole; the
// latitude is taken as it comes, beyond the poles too.
TForward CylEquidistantFullForward(const TMapping& m, float Lon, float Lat)
{
    float L = Lon;
    if (!ReduceLongitude(L))
        return {};
    const long double X = m.FWidth * (L + 180.0L) / 360;
    const long double Y = (1 - (Lat + 90.0L) / 180) * m.FHeight;
    return Pixels(X, Y);
}

// Column and row give the north-west corner of the pixel.
TInverse CylEquidistantFullInverse(const TMapping& m, TPixel p)
{
    TFpCheck fp;
    float lon = fp.Single(p.X * 360 * m.FInvWidth - 180);
    if (fp.Faulted())
        return {};
    const float lat = fp.Single((1 - p.Y * m.FInvHeight) * 180 - 90);
    if (fp.Faulted())
        return {lon, 0, 1, false};
    ReduceLongitudeInverse(lon);
    return Located(lon, lat);
}

TForward CylEquidistantZoomedForward(const TMapping& m, float Lon, float Lat)
{
    float L;
    if (!LongitudeFromCentre(m, Lon, L))
        return {};
    TFpCheck fp;
    const long double X = fp.Div((L - m.FWest + static_cast<long double>(m.FCentreLon)) * m.FWidth, m.FLonSpan);
    if (fp.Faulted())
        return {};
    const long double Y = (1 - fp.Div(Lat - static_cast<long double>(m.FSouth), m.FLatSpan)) * m.FHeight;
    if (fp.Faulted())
        return {X, 0, 1, false};
    return Pixels(X, Y);
}

TInverse CylEquidistantZoomedInverse(const TMapping& m, TPixel p)
{
    TFpCheck fp;
    float lon = fp.Single(p.X * m.FLonSpan * m.FInvWidth + m.FWest);
    if (fp.Faulted())
        return {};
    const float lat = fp.Single((1 - p.Y * m.FInvHeight) * m.FLatSpan + m.FSouth);
    if (fp.Faulted())
        return {lon, 0, 1, false};
    ReduceLongitudeInverse(lon);
    return Located(lon, lat);
}

// One degree of Mercator ordinate takes as many pixels as one degree of
// longitude; the equator is on the middle row.
TForward MercatorFullForward(const TMapping& m, float Lon, float Lat)
{
    const long double M = MercatorY(Lat);
    float L;
    if (!LongitudeFromCentre(m, Lon, L))
        return {};
    const long double X = m.FWidth * (L + 180.0L) / 360;
    const long double Y = m.FHalfHeight - m.FWidth * M / 360;
    return Pixels(X, Y);
}

TInverse MercatorFullInverse(const TMapping& m, TPixel p)
{
    TFpCheck fp;
    float lon = fp.Single(p.X * 360 * m.FInvWidth + m.FWest);
    const float M = fp.Single((m.FHalfHeight - p.Y) * 360 * m.FInvWidth);
    if (fp.Faulted())
        return {};
    ReduceLongitudeInverse(lon);
    return Located(lon, MercatorLat(M));
}

// The zoomed view is linear in the Mercator ordinate between its lower and
// upper edge; the caller reports points off the raster.
TForward MercatorZoomedForward(const TMapping& m, float Lon, float Lat)
{
    const long double M = MercatorY(Lat);
    float L;
    if (!LongitudeFromCentre(m, Lon, L))
        return {};
    TFpCheck fp;
    const long double V = fp.Div(M - m.FMercOffset, m.FMercScale); // degrees above the lower edge
    const float XS = fp.Single(fp.Div(L - m.FWest + static_cast<long double>(m.FCentreLon), m.FLonSpan));
    const float YS = fp.Single(1 - fp.Div(V, m.FLatSpan));
    if (fp.Faulted())
        return {};
    return Pixels(static_cast<long double>(m.FWidth) * XS, static_cast<long double>(m.FHeight) * YS);
}

TInverse MercatorZoomedInverse(const TMapping& m, TPixel p)
{
    TFpCheck fp;
    float lon = fp.Single(p.X * m.FLonSpan * m.FInvWidth + m.FWest);
    if (fp.Faulted())
        return {};
    const long double V = (1 - p.Y * m.FInvHeight) * m.FLatSpan;
    const float M = fp.Single(m.FMercScale * V + m.FMercOffset);
    if (fp.Faulted())
        return {lon, 0, 1, false};
    ReduceLongitudeInverse(lon);
    return Located(lon, MercatorLat(M));
}

} // namespace quorin::kinds
