// SPDX-License-Identifier: GPL-3.0-or-later
// Where a view shows a point of a graticule line.
#include <cmath>

#include "GraticuleView.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin::graticule {
namespace {

// Farther off the view than this a point is of no use to a line, and its
// pixel could no longer be held in an integer.
constexpr double FarOff = 1e6;

// The longitude east of the centre's meridian, within -180..180.
bool EastOfCentre(const TMapping& m, double lon, float& L)
{
    L = static_cast<float>(lon - m.FCentreLon);
    return ReduceLongitude(L);
}

} // namespace

TViewProjection::TViewProjection(TMapping& mapping, std::int32_t width, std::int32_t height)
    : FMapping(mapping), FWidth(width), FHeight(height)
{
}

bool TViewProjection::Project(double lon, double lat, double& X, double& Y) const
{
    float L = 0;
    if (FMapping.FKind == pkLambertConformalConic) {
        // The cone's inverse gives no pixel beyond the apex's row its own
        // position, so the view shows nothing there: the meridians more than
        // a quarter turn of the cone from the centre's.
        if (!EastOfCentre(FMapping, lon, L) || std::fabs(static_cast<double>(FMapping.FCone) * L) >= 90)
            return false;
    }
    float fx = 0, fy = 0;
    bool shown = FMapping.GeoToPixelF(static_cast<float>(lon), static_cast<float>(lat), fx, fy);
    if (shown) {
        X = fx;
        Y = fy;
    } else {
        shown = BeyondTheLimit(lon, lat, X, Y);
    }
    return shown && std::isfinite(X) && std::isfinite(Y) && std::fabs(X) < FarOff && std::fabs(Y) < FarOff;
}

// The engine's orthographic transform stops well short of the limb, where
// its inverse, and so the view's cells, go on: the rest of the near side is
// projected here by the same formula.
bool TViewProjection::BeyondTheLimit(double lon, double lat, double& X, double& Y) const
{
    const TMapping& m = FMapping;
    float L = 0;
    if (m.FKind != pkOrthographic || !EastOfCentre(m, lon, L))
        return false;
    const float lambda = static_cast<float>(L * kinds::DegToRad);
    const float phi = static_cast<float>(lat * kinds::DegToRad);
    const long double sphi = std::sin(phi), cphi = std::cos(phi), sL = std::sin(lambda), cL = std::cos(lambda);
    const long double cosArc = m.FSinCentreLat * sphi + m.FCosCentreLat * cphi * cL;
    if (cosArc < 0) // the far side
        return false;
    const long double north = m.FCosCentreLat * sphi - m.FSinCentreLat * cphi * cL;
    const kinds::TForward f =
        kinds::StandardFrame(m, kinds::Rotate(m, kinds::Projected(m.FScale * cphi * sL, m.FScale * north)));
    X = static_cast<double>(f.X) + m.GetXOffset();
    Y = static_cast<double>(f.Y) - m.GetYOffset();
    return f.written == 2;
}

bool TViewProjection::PoleIsAPoint(bool north) const
{
    const double lat = north ? 89.9 : -89.9;
    double X0 = 0, Y0 = 0;
    if (!Project(FMapping.FCentreLon, lat, X0, Y0))
        return false;
    for (const double turn : {-60.0, 60.0}) {
        double X = 0, Y = 0;
        if (!Project(FMapping.FCentreLon + turn, lat, X, Y) || std::hypot(X - X0, Y - Y0) > 3)
            return false;
    }
    return true;
}

} // namespace quorin::graticule
