// SPDX-License-Identifier: GPL-3.0-or-later
// The common frame of the three transforms: dispatch on the kind, delivery of
// the outputs (rounding, range), the pixel offsets and the result.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ProjectionKinds.h"
#include "Rounding.h"
#include "ZelMapping.h"

namespace quorin {
namespace {

using namespace kinds;

// Converts between geographic positions and raster pixels through a branch chosen by FKind. Going
// forward, the cylindrical kinds give pixels directly, while the others give a plane point that a
// frame scales to pixels; Forward then delivers X and Y in the caller's type, tests them and
// applies the offsets. The inverse removes the offsets first, then undoes the frame, then calls
// the kind's inverse. `written` travels with the values, so a coordinate computed before a fault
// can still reach the caller although the result is false.
TForward ForwardBranch(const TMapping& m, float Lon, float Lat)
{
    switch (m.FKind) {
    case pkCylEquidistantFull:
        return CylEquidistantFullForward(m, Lon, Lat);
    case pkCylEquidistantZoomed:
    case pkLinearBased:
        return CylEquidistantZoomedForward(m, Lon, Lat);
    case pkMercatorFull:
        return MercatorFullForward(m, Lon, Lat);
    case pkMercatorZoomed:
        return MercatorZoomedForward(m, Lon, Lat);
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
        return StandardFrame(m, Rotate(m, AzimuthalEquidistantPlane(m, Lon, Lat)));
    case pkOrthographic:
        return StandardFrame(m, Rotate(m, OrthographicPlane(m, Lon, Lat)));
    case pkLinearisedOrthographic:
        return StandardFrame(m, Rotate(m, LinearisedOrthographicPlane(m, Lon, Lat)));
    case pkGnomonic:
        return StandardFrame(m, Rotate(m, GnomonicPlane(m, Lon, Lat)));
    case pkGreatCircle:
        return StandardFrame(m, GreatCirclePlane(m, Lon, Lat));
    case pkPolarStereographic:
        return HeightFrame(m, PolarStereographicPlane(m, Lon, Lat));
    case pkLambertConformalConic:
        return StandardFrame(m, LambertConicPlane(m, Lon, Lat));
    case pkVanDerGrinten: {
        TPlane p = VanDerGrintenPlane(m, Lon, Lat);
        // An invalid plane skips the panel step and becomes `written` 0 in StandardFrame.
        // ApplyPanel works on single-precision references, so the point is narrowed and then
        // copied back.
        if (p.valid) {
            float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
            if (!m.ApplyPanel(x, y))
                return {};
            p.x = x;
            p.y = y;
        }
        return StandardFrame(m, p);
    }
    default:
        return {};
    }
}

// Expects pixels with the offsets already removed. Rotate has no counterpart here: the azimuthal
// inverses receive the plane still turned by Rotation.
TInverse InverseBranch(const TMapping& m, TPixel p)
{
    switch (m.FKind) {
    case pkCylEquidistantFull:
        return CylEquidistantFullInverse(m, p);
    case pkCylEquidistantZoomed:
    case pkLinearBased:
        return CylEquidistantZoomedInverse(m, p);
    case pkMercatorFull:
        return MercatorFullInverse(m, p);
    case pkMercatorZoomed:
        return MercatorZoomedInverse(m, p);
    case pkAzimuthalEquidistant:
    case pkAzimuthalEquidistantWide:
        return AzimuthalEquidistantInverse(m, StandardFrameInverse(m, p));
    case pkOrthographic:
        return OrthographicInverse(m, StandardFrameInverse(m, p));
    case pkGnomonic:
        return GnomonicInverse(m, StandardFrameInverse(m, p));
    case pkGreatCircle:
        return GreatCircleInverse(m, StandardFrameInverse(m, p));
    case pkPolarStereographic:
        return PolarStereographicInverse(m, HeightFrameInverse(m, p));
    case pkLambertConformalConic:
        return LambertConicInverse(m, StandardFrameInverse(m, p));
    case pkVanDerGrinten:
        return VanDerGrintenInverse(m, StandardFrameInverse(m, p));
    default: // kinds 0 and 8 and unknown values have no inverse
        return {};
    }
}

// A coordinate is delivered only when it is finite and, once rounded and
// shifted by the offset, still fits its type; otherwise the branch faulted.
bool Deliver(long double v, long double /*shift: a real output always takes it*/, float& out)
{
    TFpCheck fp;
    const float f = fp.Single(v);
    // On a fault `out` keeps the caller's value, to which Forward still applies the offset.
    if (fp.Faulted())
        return false;
    out = f;
    return true;
}

bool Deliver(long double v, long double shift, std::int32_t& out)
{
    if (!std::isfinite(v))
        return false;
    const long double r = RoundHalfEven(v);
    const auto fits = [](long double w) {
        return w >= std::numeric_limits<std::int32_t>::min() && w <= std::numeric_limits<std::int32_t>::max();
    };
    // Both the bare and the shifted value must fit, because the offset is added later in wrapping
    // arithmetic. With r = 2147483600 and a shift of 100 the sum passes 2147483647, so the value
    // is refused although r alone fits.
    if (!fits(r) || !fits(r + shift))
        return false;
    out = ToInt32(r);
    return true;
}

// The offsets apply on every return, also to the caller's own values, so the
// integer form wraps instead of overflowing.
void AddOffset(float& v, std::int32_t by) { v += static_cast<float>(by); }
void SubtractOffset(float& v, std::int32_t by) { v -= static_cast<float>(by); }
void AddOffset(std::int32_t& v, std::int32_t by)
{
    // Unsigned addition wraps modulo 2^32, where signed overflow would be undefined: 2147483647
    // plus 1 gives -2147483648.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
}
void SubtractOffset(std::int32_t& v, std::int32_t by)
{
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(by));
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(std::int32_t) { return true; }

// The upper bounds are exclusive. Rounding can change the answer: -0.4 is off the raster as a
// float, but delivered as an integer it is 0 and lies on it.
template <class T>
bool OnRaster(const TMapping& m, T X, T Y)
{
    return X >= 0 && X < static_cast<T>(m.FWidth) && Y >= 0 && Y < static_cast<T>(m.FHeight);
}

template <class T>
bool Forward(const TMapping& m, float Lon, float Lat, T& X, T& Y)
{
    const std::int32_t dx = m.GetXOffset();
    const std::int32_t dy = m.GetYOffset();
    const TForward f = ForwardBranch(m, Lon, Lat);
    bool result = f.result && f.written == 2;
    // A failed X also skips Y, which then keeps the caller's value. The shift for Y is negated
    // because its offset is subtracted below.
    if (f.written >= 1 && !Deliver(f.X, dx, X))
        result = false;
    else if (f.written >= 2 && !Deliver(f.Y, -static_cast<long double>(dy), Y))
        result = false;
    // Must run before the offsets are applied, since the raster bounds count from 0.
    if (result && m.FKind == pkMercatorZoomed)
        result = OnRaster(m, X, Y);
    // Parameters written straight into the fields (a NaN rotation or scale)
    // can still carry a NaN through a branch; it is never a position.
    if (result && !(Finite(X) && Finite(Y)))
        result = false;
    // Reached on failure too: with nothing written, X = 10, Y = 20, dx = 5 and dy = 3 come back as
    // 15 and 17.
    AddOffset(X, dx);
    SubtractOffset(Y, dy);
    return result;
}

} // namespace

bool TMapping::GeoToPixel(float Lon, float Lat, std::int32_t& X, std::int32_t& Y)
{
    return Forward(*this, Lon, Lat, X, Y);
}

bool TMapping::GeoToPixelF(float Lon, float Lat, float& X, float& Y)
{
    return Forward(*this, Lon, Lat, X, Y);
}

bool TMapping::PixelToGeo(std::int32_t X, std::int32_t Y, float& Lon, float& Lat) const
{
    // Returns before Lon or Lat is touched.
    if (FHeight == 0 || FWidth == 0)
        return false;
    const TInverse g = InverseBranch(*this, RemoveOffsets(*this, X, Y));
    // Lon can change on a false return: LambertConicInverse gives `written` 1 when only the
    // latitude faults.
    if (g.written >= 1)
        Lon = g.Lon;
    if (g.written >= 2)
        Lat = g.Lat;
    // However the parameters were set, a position is never NaN or infinite.
    return g.result && g.written >= 2 && std::isfinite(g.Lon) && std::isfinite(g.Lat);
}

namespace kinds {

// The raster width is the unit on both axes, which keeps their scales equal. For 800 by 600, the
// plane point (0.25, 0.25) gives X = 0.75 * 800 = 600 and Y = 300 - 200 = 100.
TForward StandardFrame(const TMapping& m, const TPlane& p)
{
    if (!p.valid)
        return {};
    TForward f;
    f.X = (0.5L + p.x) * m.FWidth;
    f.Y = m.FHalfHeight - static_cast<long double>(m.FWidth) * p.y;
    f.written = 2;
    f.result = p.result;
    return f;
}

// Here the height is the unit: for 800 by 600, (0.5, 0.5) gives X = 300 + 400 = 700 and Y = 300 -
// 300 = 0.
TForward HeightFrame(const TMapping& m, const TPlane& p)
{
    if (!p.valid)
        return {};
    TForward f;
    f.X = static_cast<long double>(m.FHeight) * p.x + 0.5L * m.FWidth;
    f.Y = m.FHalfHeight - static_cast<long double>(m.FHeight) * p.y;
    f.written = 2;
    f.result = p.result;
    return f;
}

TPixel RemoveOffsets(const TMapping& m, std::int32_t X, std::int32_t Y)
{
    // The signs are the reverse of those in Forward; widening first keeps extreme integers from
    // overflowing.
    return {static_cast<long double>(X) - m.FXOffset, static_cast<long double>(Y) + m.FYOffset};
}

// Undoes StandardFrame: pixel (600, 100) on 800 by 600 returns to (0.25, 0.25). The plane is
// marked valid for pixels off the raster too, so rejecting a point is left to the kind's inverse.
TPlane StandardFrameInverse(const TMapping& m, TPixel p)
{
    return Projected(p.X * m.FInvWidth - 0.5L, (m.FHalfHeight - p.Y) * m.FInvWidth);
}

TPlane HeightFrameInverse(const TMapping& m, TPixel p)
{
    return Projected((p.X - 0.5L * m.FWidth) * m.FInvHeight, 0.5L - p.Y * m.FInvHeight);
}

// A positive Rotation turns the plane clockwise: at 90 degrees the north point (0, 1) moves to (1,
// 0), apart from rounding.
TPlane Rotate(const TMapping& m, TPlane p)
{
    if (!p.valid)
        return p;
    const float w = static_cast<float>(m.Rotation * DegToRad);
    const long double c = std::cos(static_cast<long double>(w));
    const long double s = std::sin(static_cast<long double>(w));
    // Both results are computed from the old point before either is stored; overwriting p.x first
    // would spoil y.
    const long double x = c * p.x + s * p.y;
    const long double y = -s * p.x + c * p.y;
    p.x = x;
    p.y = y;
    return p;
}

} // namespace kinds
} // namespace quorin
