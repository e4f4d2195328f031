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

// The cosine of the arc to a point on the limb, rounded as the engine rounds.
constexpr long double LimbAllowance = 1e-6L;
// How near the antipode's cosine of -1 the azimuthal equidistant view goes.
constexpr long double AntipodeAllowance = 1e-9L;
// The cosine of the arc to the centre itself, rounded.
constexpr long double CentreAllowance = 1e-12L;
// Below this the tangent of the half colatitude is the apex, as in the
// engine's cone.
constexpr long double ApexTangent = 1e-5L;

// The longitude east of the centre's meridian, within -180..180.
bool EastOfCentre(const TMapping& m, double lon, float& L)
{
    L = static_cast<float>(lon - m.FCentreLon);
    return ReduceLongitude(L);
}

// The plane of the globe (orthographic) and of the azimuthal equidistant
// view, `L` degrees east of the centre's meridian, before the rotation.
kinds::TPlane AzimuthalPlane(const TMapping& m, float L, double lat)
{
    const float lambda = static_cast<float>(L * kinds::DegToRad);
    const float phi = static_cast<float>(lat * kinds::DegToRad);
    const long double sphi = std::sin(phi), cphi = std::cos(phi), sL = std::sin(lambda), cL = std::cos(lambda);
    const long double cosArc = m.FSinCentreLat * sphi + m.FCosCentreLat * cphi * cL;
    const long double north = m.FCosCentreLat * sphi - m.FSinCentreLat * cphi * cL;
    if (m.FKind == pkGnomonic) {
        // The engine places the centre itself but does not call it a
        // projection; every line through the centre goes through it.
        if (cosArc < 1 - CentreAllowance)
            return kinds::NotProjected();
        return kinds::Projected(0, 0);
    }
    if (m.FKind == pkOrthographic) {
        // The far side; the limb itself is kept against the rounding of the
        // single-precision cosine of a quarter turn.
        if (cosArc < -LimbAllowance)
            return kinds::NotProjected();
        return kinds::Projected(m.FScale * cphi * sL, m.FScale * north);
    }
    // Out to the antipode, beyond which the inverse would start round again.
    if (cosArc <= -1 + AntipodeAllowance || cosArc >= 1)
        return kinds::NotProjected();
    const long double c = std::acos(cosArc);
    const long double k = m.FScale * c / std::sin(c);
    return kinds::Projected(k * cphi * sL, k * north);
}

// The cone's plane, as the engine's forward has it.
kinds::TPlane ConePlane(const TMapping& m, float L, double lat)
{
    long double phi = static_cast<float>(lat * kinds::DegToRad);
    if (m.FSouthern)
        phi = -phi;
    const long double es = std::sin(phi) * m.FEccentricity;
    const long double q = std::pow((1 - es) / (1 + es), static_cast<long double>(m.FHalfEccentricity));
    const long double T = static_cast<float>(std::tan(kinds::Pi / 4 - phi / 2));
    const long double tn = std::fabs(T) < ApexTangent ? 0 : std::pow(T / q, static_cast<long double>(m.FCone));
    const long double rho = m.FLccScale * tn;
    const long double theta = static_cast<long double>(m.FConeRad) * L;
    const long double y = m.FRho0 - std::cos(theta) * rho;
    if (!std::isfinite(rho))
        return kinds::NotProjected();
    return kinds::Projected(std::sin(theta) * rho, m.FSouthern ? -y : y);
}

} // namespace

TViewProjection::TViewProjection(TMapping& mapping, std::int32_t width, std::int32_t height)
    : FMapping(mapping), FWidth(width), FHeight(height)
{
}

// The cone's inverse gives no pixel beyond the apex's row its own position,
// so the view shows nothing there: the meridians more than a quarter turn
// of the cone from the centre's.
bool TViewProjection::BeyondTheCut(double lon) const
{
    if (FMapping.FKind != pkLambertConformalConic)
        return false;
    float L = 0;
    return !EastOfCentre(FMapping, lon, L) || std::fabs(static_cast<double>(FMapping.FCone) * L) >= 90;
}

bool TViewProjection::Project(double lon, double lat, double& X, double& Y) const
{
    if (BeyondTheCut(lon))
        return false;
    float fx = 0, fy = 0;
    if (!FMapping.GeoToPixelF(static_cast<float>(lon), static_cast<float>(lat), fx, fy))
        return BeyondTheLimit(lon, lat, X, Y) && Usable(X, Y);
    X = fx;
    Y = fy;
    return Usable(X, Y);
}

bool TViewProjection::ProjectPastForward(double lon, double lat, double& X, double& Y) const
{
    return !BeyondTheCut(lon) && BeyondTheLimit(lon, lat, X, Y) && Usable(X, Y);
}

bool TViewProjection::Usable(double X, double Y)
{
    return std::isfinite(X) && std::isfinite(Y) && std::fabs(X) < FarOff && std::fabs(Y) < FarOff;
}

// The engine's forward transforms of the globe, the azimuthal equidistant
// view and the cone stop at a distance from the centre (well short of the
// limb on the globe) where their inverses, and so the view's cells, go on:
// the rest is projected here by the same formulas. The gnomonic view's
// forward leaves out its own centre.
bool TViewProjection::BeyondTheLimit(double lon, double lat, double& X, double& Y) const
{
    const TMapping& m = FMapping;
    float L = 0;
    if (!EastOfCentre(m, lon, L))
        return false;
    kinds::TPlane plane;
    switch (m.FKind) {
    case pkOrthographic:
    case pkGnomonic:
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
        plane = kinds::Rotate(m, AzimuthalPlane(m, L, lat));
        break;
    case pkLambertConformalConic:
        plane = ConePlane(m, L, lat);
        break;
    default:
        return false;
    }
    if (!plane.valid)
        return false;
    const kinds::TForward f = kinds::StandardFrame(m, plane);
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
