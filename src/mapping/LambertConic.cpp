// SPDX-License-Identifier: GPL-3.0-or-later
// Kind 10, Lambert conformal conic on the ellipsoid, in the standard frame.
// A southern view mirrors the cone: the latitude is negated before and the
// plane ordinate after the formulas.
#include <cmath>

#include "FpGuard.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin::kinds {
namespace {

constexpr float LambertLimitKm = 10000;
// Below this the tangent of the half colatitude is the pole on the cone's
// side: the apex.
constexpr float ApexTangent = 1e-5f;
constexpr int MaxLatitudeIterations = 100;
constexpr long double LatitudeTolerance = 1e-5L;

// ((1 - e sin phi) / (1 + e sin phi)) to the power e/2.
long double EccentricityFactor(TFpCheck& fp, const TMapping& m, long double phi)
{
    const long double es = std::sin(phi) * m.FEccentricity;
    return fp.Pow(fp.Div(1 - es, 1 + es), m.FHalfEccentricity);
}

} // namespace

TPlane LambertConicPlane(const TMapping& m, float Lon, float Lat)
{
    if (DistanceFromCentre(m, Lon, Lat) >= LambertLimitKm)
        return NotProjected();
    float L = Lon - m.FCentreLon;
    if (!ReduceLongitude(L))
        return NotProjected();
    float phi = static_cast<float>(Lat * DegToRad);
    if (m.FSouthern)
        phi = -phi;

    TFpCheck fp;
    const long double q = EccentricityFactor(fp, m, phi);
    const float T = static_cast<float>(std::tan(Pi / 4 - phi / 2.0L));
    const long double tn = std::fabs(T) < ApexTangent ? 0 : fp.Pow(fp.Div(T, q), m.FCone);
    const long double rho = m.FLccScale * tn;
    const long double theta = static_cast<long double>(m.FConeRad) * L;
    const long double x = std::sin(theta) * rho;
    long double y = m.FRho0 - std::cos(theta) * rho;
    if (fp.Faulted())
        return NotProjected();
    if (m.FSouthern)
        y = -y;
    return Projected(x, y);
}

TInverse LambertConicInverse(const TMapping& m, TPlane p)
{
    const long double x = p.x;
    const long double y = m.FSouthern ? -p.y : p.y;
    const long double fromApex = m.FRho0 - y;

    TFpCheck fp;
    const long double theta = std::atan(fp.Div(x, fromApex));
    const float lon = fp.Single(theta * m.FInvConeRad + m.FCentreLon);
    if (fp.Faulted())
        return NotLocated();
    const long double t = fp.Pow(std::hypot(x, fromApex) * m.FInvLccScale, m.FInvCone);
    if (fp.Faulted())
        return {lon, 0, 1, false};

    // Conformal to geodetic latitude by fixed-point iteration.
    long double phi = Pi / 2 - 2 * std::atan(t);
    long double next = phi;
    long double change = 1;
    for (int i = 0; i < MaxLatitudeIterations && change > LatitudeTolerance; ++i) {
        next = Pi / 2 - 2 * std::atan(t * EccentricityFactor(fp, m, phi));
        change = std::fabs(std::fabs(phi) - std::fabs(next));
        phi = next;
    }
    const float lat = fp.Single((m.FSouthern ? -next : next) * RadToDeg);
    if (fp.Faulted())
        return {lon, 0, 1, false};
    return Located(lon, lat);
}

} // namespace quorin::kinds
