// SPDX-License-Identifier: GPL-3.0-or-later
// Kind 12, Van der Grinten on the sphere: the whole world in a circle, with an
// optional zoom onto one of 13 sub-panels.
#include <cmath>

#include "FpGuard.h"
#include "LongitudeReduction.h"
#include "ProjectionKinds.h"

namespace quorin {
namespace {

using kinds::DegToRad;
using kinds::Pi;

// A sub-panel enlarges one half or third of the world in each direction:
// x' = scale x + shift, y' = scale y + rise r, with r the plane's height.
struct TPanelZoom {
    float scale, shift, rise;
};

constexpr TPanelZoom PanelZooms[14] = {
    {1, 0, 0},                                                              // whole world
    {2, 0.5f, -0.5f}, {2, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, {2, -0.5f, 0.5f}, // quarters
    {3, 1, -1},       {3, 0, -1},        {3, -1, -1},                   // top ninths
    {3, 1, 0},        {3, 0, 0},         {3, -1, 0},                    // middle ninths
    {3, 1, 1},        {3, 0, 1},         {3, -1, 1},                    // bottom ninths
};

// Panel 0 and values beyond 13 show the whole world.
bool WholeWorld(std::uint8_t panel) { return panel == 0 || panel > 13; }

} // namespace

bool TMapping::ApplyPanel(float& x, float& y) const
{
    if (WholeWorld(Panel))
        return true;
    const TPanelZoom& z = PanelZooms[Panel];
    TFpCheck fp;
    const long double r = fp.Div(FHeight, FWidth);
    const float nx = fp.Single(static_cast<long double>(z.scale) * x + z.shift);
    const float ny = fp.Single(static_cast<long double>(z.scale) * y + z.rise * r);
    if (fp.Faulted())
        return false;
    x = nx;
    y = ny;
    return true;
}

bool TMapping::RemovePanel(float& x, float& y) const
{
    if (WholeWorld(Panel))
        return true;
    const TPanelZoom& z = PanelZooms[Panel];
    const long double r = static_cast<long double>(FHeight) * FInvWidth;
    TFpCheck fp;
    const float nx = fp.Single((x - static_cast<long double>(z.shift)) / z.scale);
    const float ny = fp.Single((y - z.rise * r) / z.scale);
    if (fp.Faulted())
        return false;
    x = nx;
    y = ny;
    return true;
}

namespace kinds {
namespace {

constexpr long double PoleLatitude = 89.999L;
constexpr long double AxisTolerance = 1e-4L; // degrees, for the equator and the central meridian
constexpr long double ArcCosRoundingTolerance = 1e-10L;

long double Signed(long double v, bool negative) { return negative ? -v : v; }

} // namespace

TPlane VanDerGrintenPlane(const TMapping& m, float Lon, float Lat)
{
    const long double A = std::fabs(static_cast<long double>(Lat));
    float L = Lon - m.FCentreLon;
    if (!ReduceLongitude(L))
        return NotProjected();
    const bool south = Lat < 0;
    TFpCheck fp;

    if (A > PoleLatitude)
        return Projected(0, Signed(Pi * std::fabs(m.FScale), south));
    if (std::fabs(L) < AxisTolerance) {
        const float th = static_cast<float>(fp.ArcSin(2 * A / 180));
        const long double y = Pi * std::tan(th / 2.0L) * std::fabs(m.FScale);
        return fp.Faulted() ? NotProjected() : Projected(0, Signed(y, south));
    }
    if (A < AxisTolerance)
        return Projected(L * DegToRad * m.FScale, 0);

    // The general case solves for the intersection of the parallel's and the
    // meridian's circles.
    const float th = static_cast<float>(fp.ArcSin(2 * A / 180));
    const float s = static_cast<float>(std::sin(static_cast<long double>(th)));
    const float c = static_cast<float>(std::cos(static_cast<long double>(th)));
    const long double Aa = 0.5L * std::fabs(fp.Div(180, L) - L / 180.0L);
    const long double A2 = Aa * Aa;
    const long double G = fp.Div(c, static_cast<long double>(s) + c - 1);
    const long double P = G * (fp.Div(2, s) - 1);
    const long double Q = A2 + G;
    const long double P2 = P * P;
    const long double denominator = P2 + A2;
    const long double x =
        fp.Div(Aa * (G - P2) + fp.Sqrt(A2 * (G - P2) * (G - P2) - (P2 + A2) * (G * G - P2)), denominator);
    const long double y = fp.Div(P * Q - Aa * fp.Sqrt((A2 + 1) * (P2 + A2) - Q * Q), denominator);
    if (fp.Faulted())
        return NotProjected();
    const long double radius = std::fabs(m.FVdgScale);
    return Projected(Signed(x * radius, L < 0), Signed(y * radius, south));
}

// The latitude is the root of a cubic, found by the trigonometric solution; a
// pixel outside the world's circle gives no real root.
TInverse VanDerGrintenInverse(const TMapping& m, TPlane p)
{
    float px = static_cast<float>(p.x), py = static_cast<float>(p.y);
    if (!m.RemovePanel(px, py))
        return NotLocated();
    TFpCheck fp;
    const long double x = static_cast<long double>(px) * m.FInvVdgScale;
    const long double y = static_cast<long double>(py) * m.FInvVdgScale;
    const long double X2 = x * x, Y2 = y * y, S = X2 + Y2;

    const long double c1 = -std::fabs(y) * (1 + S);
    const long double c2 = c1 - 2 * Y2 + X2;
    const long double c3 = -2 * c1 + 1 + 2 * Y2 + S * S;
    const long double d = fp.Div(Y2, c3) + (2 * std::pow(fp.Div(c2, c3), 3) - fp.Div(9 * c1 * c2, c3 * c3)) / 27;
    const long double a1 = fp.Div(c1 - fp.Div(c2 * c2, 3 * c3), c3);
    const long double m1 = 2 * fp.Sqrt(-a1 / 3);
    long double v = fp.Div(3 * d, a1 * m1);
    // On the equator the argument is -1 in exact arithmetic and rounding puts
    // it just beyond; only a clear excess means a pixel outside the world.
    if (std::fabs(v) > 1 && std::fabs(v) - 1 < ArcCosRoundingTolerance)
        v = v > 0 ? 1 : -1;
    const long double th1 = std::atan2(fp.Sqrt((1 + v) * (1 - v)), v) / 3;
    const long double lat = Signed((-m1 * std::cos(th1 + Pi / 3) - fp.Div(c2, 3 * c3)) * 180, y < 0);

    long double lon = m.FCentreLon;
    if (x != 0)
        lon += fp.Div(90 * (S - 1 + fp.Sqrt(1 + 2 * (X2 - Y2) + S * S)), x);
    const float lonSingle = fp.Single(lon);
    const float latSingle = fp.Single(lat);
    if (fp.Faulted())
        return NotLocated();
    return Located(lonSingle, latSingle);
}

} // namespace kinds
} // namespace quorin
