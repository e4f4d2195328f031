// SPDX-License-Identifier: GPL-3.0-or-later
// Kinds centred on a point of the globe, on the sphere: azimuthal equidistant
// (3 and 4), orthographic (7), linearised orthographic (8, forward only),
// gnomonic (11) and the great circle view (13). Angles and their sines and
// cosines are held in single precision, as the plane is only ever drawn.
#include <cmath>

#include "FpGuard.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin::kinds {
namespace {

// Distance limits from the view centre, kilometres. The orthographic limit
// stays short of a quarter circumference so that the far side never shows.
constexpr float EquidistantLimitKm = 12000;
constexpr float OrthographicLimitKm = 6300;
constexpr float GnomonicLimitKm = 12000;

constexpr long double InverseCentreRadius = 1e-5L;

float Sin(long double v) { return static_cast<float>(std::sin(v)); }
float Cos(long double v) { return static_cast<float>(std::cos(v)); }

// The point relative to the centre's meridian, ready for the azimuthal
// formulas.
struct TPointTrig {
    float sphi, cphi, sL, cL;
};

bool PrepareFromCentre(const TMapping& m, float Lon, float Lat, TPointTrig& t)
{
    float L = Lon - m.FCentreLon;
    if (!ReduceLongitude(L))
        return false;
    const float lambda = static_cast<float>(L * DegToRad);
    const float phi = static_cast<float>(Lat * DegToRad);
    t = {Sin(phi), Cos(phi), Sin(lambda), Cos(lambda)};
    return true;
}

bool WithinLimit(const TMapping& m, float Lon, float Lat, float limitKm)
{
    return DistanceFromCentre(m, Lon, Lat) < limitKm;
}

// Northing of the point on the plane tangent at the centre, before scaling.
long double Northing(const TMapping& m, const TPointTrig& t)
{
    return static_cast<long double>(m.FCosCentreLat) * t.sphi - static_cast<long double>(m.FSinCentreLat) * t.cphi * t.cL;
}

// Cosine of the arc from the centre to the point.
long double CosArc(const TMapping& m, const TPointTrig& t)
{
    return static_cast<long double>(m.FSinCentreLat) * t.sphi + static_cast<long double>(m.FCosCentreLat) * t.cphi * t.cL;
}

// Inverse of a point at arc c (given by its sine and cosine) from the centre
// along the direction of (x, y). A centre exactly on a pole has its own
// azimuth convention.
TInverse FromArc(const TMapping& m, const TPlane& p, long double rho, float sinC, float cosC, bool reduce)
{
    TFpCheck fp;
    const long double latArg =
        cosC * static_cast<long double>(m.FSinCentreLat) + fp.Div(p.y * sinC * m.FCosCentreLat, rho);
    const long double lat = fp.ArcSin(latArg) * RadToDeg;
    long double dLon;
    if (m.FCentreLat == 90)
        dLon = std::atan2(p.x, -p.y);
    else if (m.FCentreLat == -90)
        dLon = std::atan2(p.x, p.y);
    else
        dLon = std::atan2(p.x * sinC, rho * m.FCosCentreLat * cosC - p.y * m.FSinCentreLat * sinC);
    float lon = fp.Single(m.FCentreLon + dLon * RadToDeg);
    const float latSingle = fp.Single(lat);
    if (fp.Faulted())
        return NotLocated();
    if (reduce)
        ReduceLongitudeInverse(lon);
    return Located(lon, latSingle);
}

bool AtCentre(const TMapping& m, const TPlane& p, TInverse& g)
{
    if (std::hypot(p.x, p.y) >= InverseCentreRadius)
        return false;
    g = Located(m.FCentreLon, m.FCentreLat);
    return true;
}

} // namespace

// Kinds 3 and 4: the plane radius grows with the arc from the centre.
TPlane AzimuthalEquidistantPlane(const TMapping& m, float Lon, float Lat)
{
    TPointTrig t;
    if (!WithinLimit(m, Lon, Lat, EquidistantLimitKm) || !PrepareFromCentre(m, Lon, Lat, t))
        return NotProjected();
    const long double C = CosArc(m, t);
    if (std::fabs(C) >= 1) // the centre itself, or its antipode
        return Projected(0, 0);
    TFpCheck fp;
    const float c = static_cast<float>(fp.ArcCos(C));
    const long double k = fp.Div(static_cast<long double>(m.FScale) * c, Sin(c));
    if (fp.Faulted())
        return NotProjected();
    return Projected(k * t.cphi * t.sL, k * Northing(m, t));
}

TInverse AzimuthalEquidistantInverse(const TMapping& m, TPlane p)
{
    TInverse g;
    if (AtCentre(m, p, g))
        return g;
    const long double rho = std::hypot(p.x, p.y);
    TFpCheck fp;
    const float c = static_cast<float>(fp.Div(rho, m.FScale));
    if (fp.Faulted())
        return NotLocated();
    return FromArc(m, p, rho, Sin(c), Cos(c), true);
}

// Kind 7: the globe seen from infinitely far away.
TPlane OrthographicPlane(const TMapping& m, float Lon, float Lat)
{
    TPointTrig t;
    if (!WithinLimit(m, Lon, Lat, OrthographicLimitKm) || !PrepareFromCentre(m, Lon, Lat, t))
        return NotProjected();
    return Projected(static_cast<long double>(m.FScale) * t.cphi * t.sL, Northing(m, t) * m.FScale);
}

// A pixel outside the disc has no point: the cosine of its arc is the square
// root of a negative number.
TInverse OrthographicInverse(const TMapping& m, TPlane p)
{
    TInverse g;
    if (AtCentre(m, p, g))
        return g;
    const long double rho = std::hypot(p.x, p.y);
    TFpCheck fp;
    const float s = static_cast<float>(fp.Div(rho, m.FScale));
    const float cc = static_cast<float>(fp.Sqrt(1 - static_cast<long double>(s) * s));
    if (fp.Faulted())
        return NotLocated();
    return FromArc(m, p, rho, s, cc, false);
}

// Kind 8: the longitude and latitude of the point in a frame whose origin is
// the view centre, each drawn linearly; only the central 120 degrees square.
TPlane LinearisedOrthographicPlane(const TMapping& m, float Lon, float Lat)
{
    TPointTrig t;
    if (!PrepareFromCentre(m, Lon, Lat, t) || !WithinLimit(m, Lon, Lat, OrthographicLimitKm))
        return NotProjected();
    TFpCheck fp;
    const float a = static_cast<float>(std::atan2(static_cast<long double>(t.sL) * t.cphi, CosArc(m, t)));
    const float b = static_cast<float>(fp.ArcSin(Northing(m, t)));
    if (fp.Faulted())
        return NotProjected();
    constexpr long double limit = Pi / 3;
    if (a <= -limit || a >= limit || b <= -limit || b >= limit)
        return NotProjected();
    const long double cosAcosB = static_cast<long double>(Cos(a)) * Cos(b);
    const long double sinB = Sin(b);
    const float ya = static_cast<float>(std::atan2(sinB, cosAcosB));
    const float xa = static_cast<float>(std::atan2(static_cast<long double>(Sin(a)) * Cos(b),
                                                   std::sqrt(cosAcosB * cosAcosB + sinB * sinB)));
    return Projected(static_cast<long double>(m.FScale) * xa, static_cast<long double>(m.FScale) * ya);
}

// Kind 11: great circles become straight lines. The centre itself and the
// far hemisphere give the centre pixel without a result.
TPlane GnomonicPlane(const TMapping& m, float Lon, float Lat)
{
    TPointTrig t;
    if (!WithinLimit(m, Lon, Lat, GnomonicLimitKm) || !PrepareFromCentre(m, Lon, Lat, t))
        return NotProjected();
    const long double C = CosArc(m, t);
    if (std::fabs(C) >= 1 || C < 1e-6L)
        return {0, 0, true, false};
    TFpCheck fp;
    const long double k = fp.Div(m.FScale, C);
    if (fp.Faulted())
        return NotProjected();
    return Projected(k * t.cphi * t.sL, k * Northing(m, t));
}

TInverse GnomonicInverse(const TMapping& m, TPlane p)
{
    TInverse g;
    if (AtCentre(m, p, g))
        return g;
    const long double rho = std::hypot(p.x, p.y);
    TFpCheck fp;
    const float c = static_cast<float>(std::atan(fp.Div(rho, m.FScale)));
    if (fp.Faulted())
        return NotLocated();
    return FromArc(m, p, rho, Sin(c), Cos(c), true);
}

// Kind 13: distance and azimuth from the centre by the haversine formula,
// east to the right and north up; no limit and no rotation.
TPlane GreatCirclePlane(const TMapping& m, float Lon, float Lat)
{
    const float l0 = static_cast<float>(m.FCentreLon * DegToRad);
    const float p0 = static_cast<float>(m.FCentreLat * DegToRad);
    const float l = static_cast<float>(Lon * DegToRad);
    const float p = static_cast<float>(Lat * DegToRad);
    const float dl = l0 - l;
    const long double sinHalfDp = std::sin((static_cast<long double>(p0) - p) / 2);
    const long double sinHalfDl = std::sin(static_cast<long double>(dl) / 2);
    TFpCheck fp;
    const long double haversine =
        sinHalfDp * sinHalfDp + static_cast<long double>(Cos(p0)) * Cos(p) * sinHalfDl * sinHalfDl;
    const float c = static_cast<float>(2 * fp.ArcSin(fp.Sqrt(haversine)));
    if (fp.Faulted())
        return NotProjected();

    float az = 0;
    if (c >= 1e-10f) {
        const long double Ya = static_cast<long double>(Sin(dl)) * Cos(p);
        const long double Xa = static_cast<long double>(Cos(p0)) * Sin(p) - static_cast<long double>(Sin(p0)) * Cos(p) * Cos(dl);
        if (std::fabs(Xa) < 1e-10L)
            az = static_cast<float>(Ya > 0 ? Pi / 2 : -Pi / 2);
        else
            az = static_cast<float>(std::atan2(Ya, Xa));
    }
    const long double r = static_cast<long double>(m.FScale) * c;
    return Projected(-Sin(az) * r, Cos(az) * r);
}

TInverse GreatCircleInverse(const TMapping& m, TPlane p)
{
    TInverse g;
    if (AtCentre(m, p, g))
        return g;
    TFpCheck fp;
    const long double c = fp.Div(std::hypot(p.x, p.y), m.FScale);
    if (fp.Faulted() || c >= 2 * Pi)
        return NotLocated();
    const long double az = std::atan2(-p.x, p.y);
    const long double l0 = m.FCentreLon * DegToRad;
    const long double p0 = m.FCentreLat * DegToRad;
    const long double phi = fp.ArcSin(std::sin(p0) * std::cos(c) + std::cos(p0) * std::sin(c) * std::cos(az));
    if (fp.Faulted())
        return NotLocated();

    long double L = l0;
    if (std::cos(phi) != 0) {
        if (std::fabs(std::cos(p0)) < 1e-5L)
            L = Pi - az;
        else
            L = std::atan2(std::sin(az) * std::sin(c) * std::cos(p0), std::cos(c) - std::sin(p0) * std::sin(phi));
        L = WrapIntoTurn(l0 - L + Pi, 2 * Pi) - Pi;
    }
    float lon = fp.Single(L * RadToDeg);
    const float lat = fp.Single(phi * RadToDeg);
    if (fp.Faulted())
        return NotLocated();
    ReduceLongitudeInverse(lon);
    return Located(lon, lat);
}

} // namespace quorin::kinds
