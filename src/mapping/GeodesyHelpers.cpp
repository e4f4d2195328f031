// SPDX-License-Identifier: GPL-3.0-or-later
// Distance on the sphere and the Mercator ordinate with its inverse.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ProjectionKinds.h"
#include "ZelMapping.h"

namespace quorin {

using kinds::DegToRad;
using kinds::Pi;
using kinds::RadToDeg;

bool GreatCircleKm(float Lon1, float Lat1, float Lon2, float Lat2, float& Distance)
{
    const long double phi1 = Lat1 * DegToRad;
    const long double phi2 = Lat2 * DegToRad;
    const long double dLambda = (static_cast<long double>(Lon1) - Lon2) * DegToRad;
    long double c = std::cos(dLambda) * std::cos(phi1) * std::cos(phi2) + std::sin(phi1) * std::sin(phi2);
    if (std::isnan(c))
        return false;
    // Rounding can push the cosine of a zero or half-turn arc past 1.
    c = std::clamp(c, -1.0L, 1.0L);
    const long double arc = std::atan2(std::sqrt((1 + c) * (1 - c)), c);
    Distance = static_cast<float>(arc * EarthRadiusKm);
    return true;
}

float MercatorY(float Lat)
{
    // The ordinate is odd in the latitude; both sides are evaluated on the
    // positive one. Beyond a pole the tangent would turn negative.
    // At the pole itself the tangent's argument is held just below a right
    // angle (the extended value of pi/2 lies above it and would turn the
    // tangent negative), which gives a large finite ordinate.
    static const long double maxAngle = std::nextafter(Pi / 2, 0.0L);
    const long double phi = std::min(std::fabs(static_cast<long double>(Lat)), 90.0L) * Pi / 360;
    const long double y = RadToDeg * std::log(std::tan(std::min(Pi / 4 + phi, maxAngle)));
    if (Lat > 0)
        return static_cast<float>(y);
    if (Lat < 0)
        return static_cast<float>(-y);
    return Lat;
}

float MercatorLat(float Y)
{
    // expl overflows to infinity beyond its range and the arc tangent then
    // gives the pole exactly.
    const long double e = std::exp(std::fabs(static_cast<long double>(Y)) * Pi / 180);
    if (Y > 0)
        return static_cast<float>((std::atan(e) - Pi / 4) * 360 / Pi);
    if (Y < 0)
        return static_cast<float>((Pi / 4 - std::atan(e)) * 360 / Pi);
    return Y;
}

namespace kinds {

float DistanceFromCentre(const TMapping& m, float Lon, float Lat)
{
    float d = std::numeric_limits<float>::infinity();
    GreatCircleKm(m.FCentreLon, m.FCentreLat, Lon, Lat, d);
    return d;
}

} // namespace kinds
} // namespace quorin
