// SPDX-License-Identifier: GPL-3.0-or-later
// Kind 9, polar stereographic on the sphere, in the height frame. FScale is
// twice the sphere radius in raster heights; FPolarOffset puts the view centre
// on the middle row. A southern view measures from the south pole.
#include <cmath>

#include "FpGuard.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin::kinds {
namespace {

// Below this cosine the half colatitude is a right angle: the far pole, whose
// image is at infinity.
constexpr long double FarPoleCosine = 1e-15L;

} // namespace

TPlane PolarStereographicPlane(const TMapping& m, float Lon, float Lat)
{
    float L = Lon - m.FCentreLon;
    if (!ReduceLongitude(L))
        return NotProjected();
    const long double phi = Lat * DegToRad;
    const long double halfColat = (Pi / 2 + (m.FSouthern ? phi : -phi)) / 2;
    if (std::fabs(std::cos(halfColat)) < FarPoleCosine)
        return NotProjected();
    const long double r = m.FScale * std::tan(halfColat);
    const long double lambda = L * DegToRad;
    const long double x = std::sin(lambda) * r;
    const long double y = m.FSouthern ? std::cos(lambda) * r - m.FPolarOffset : m.FPolarOffset - std::cos(lambda) * r;
    return Projected(x, y);
}

// The pole's own pixel has no direction and gives the view centre.
TInverse PolarStereographicInverse(const TMapping& m, TPlane p)
{
    const long double x = p.x;
    const long double y = m.FSouthern ? m.FPolarOffset + p.y : p.y - m.FPolarOffset; // from the pole
    if (x == 0 && y == 0)
        return Located(m.FCentreLon, m.FCentreLat);
    TFpCheck fp;
    const long double c = 2 * std::atan(std::hypot(x, y) * m.FInvScale); // arc from the pole
    const long double dLon = m.FSouthern ? std::atan2(x, y) : std::atan2(x, -y);
    const long double lat = fp.ArcSin(m.FSouthern ? -std::cos(c) : std::cos(c));
    const float lonSingle = fp.Single(m.FCentreLon + dLon * RadToDeg);
    const float latSingle = fp.Single(lat * RadToDeg);
    if (fp.Faulted())
        return NotLocated();
    return Located(lonSingle, latSingle);
}

} // namespace quorin::kinds
