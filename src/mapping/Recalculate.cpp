// SPDX-License-Identifier: GPL-3.0-or-later
// Derivation of the dependent fields from the parameters. Guarded steps
// swallow an arithmetic fault and keep the fields they had not yet reached;
// the scale fits of the disc, span and polar kinds are not guarded and report
// a fault to the setter's caller as EMathError.
#include <cfloat>
#include <cmath>

#include "FpGuard.h"
#include "ProjectionKinds.h"
#include "ZelMapping.h"

namespace quorin {
namespace {

using kinds::DegToRad;
using kinds::Pi;

// Square of the eccentricity of the ellipsoid of the conic kind.
constexpr float EccentricitySquared = 0.006694318f;

// Outside any guard, storing a finite value beyond single range overflows
// and throws; quiet NaN and infinity are stored as they are, as the hardware
// would.
float NarrowOrThrow(long double v)
{
    if (std::isfinite(v) && std::fabs(v) > static_cast<long double>(FLT_MAX))
        ThrowMathError(TFpFault::Overflow);
    return static_cast<float>(v);
}

// The result of an unguarded fit: a fault in its arithmetic throws.
float SingleOrThrow(const TFpCheck& fp, long double v)
{
    if (fp.Faulted())
        ThrowMathError(fp.Fault());
    return NarrowOrThrow(v);
}

// Radius factor t of the conformal latitude at phi, and the parallel's
// radius m, on the ellipsoid.
struct TParallel {
    long double t = 0, m = 0;
};

TParallel ConformalParallel(TFpCheck& fp, long double phi, long double e, long double halfE)
{
    const long double es = e * std::sin(phi);
    const long double q = fp.Pow(fp.Div(1 - es, 1 + es), halfE);
    TParallel p;
    p.t = fp.Div(std::tan(Pi / 4 - phi / 2), q);
    p.m = fp.Div(std::cos(phi), fp.Sqrt(1 - EccentricitySquared * std::sin(phi) * std::sin(phi)));
    return p;
}

} // namespace

void TMapping::Recalculate()
{
    if (FKind != pkGreatCircle && FLatSpan > 180)
        FLatSpan = 180;
    FEccentricity = static_cast<float>(std::sqrt(static_cast<long double>(EccentricitySquared)));
    FHalfEccentricity = static_cast<float>(FEccentricity / 2.0L);
    RecalculateLambert();
    FWest = NarrowOrThrow(FCentreLon - 0.5L * FLonSpan);
    FSouth = NarrowOrThrow(FCentreLat - 0.5L * FLatSpan);
    FHalfHeight = FHeight / 2;
    RecalculateKindSpecific();
}

// The cone of every kind is derived, so that a later switch to the conic kind
// finds it ready. The standard parallels enter as 90 degrees minus their
// stored value, the centre latitude directly.
void TMapping::RecalculateLambert()
{
    TFpCheck fp;
    const long double e = FEccentricity;
    const long double halfE = FHalfEccentricity;
    const float phi1 = static_cast<float>((90.0L - FStdParallel1) * DegToRad);
    const float phi2 = static_cast<float>((90.0L - FStdParallel2) * DegToRad);
    const TParallel p1 = ConformalParallel(fp, phi1, e, halfE);
    const TParallel p2 = ConformalParallel(fp, phi2, e, halfE);
    const TParallel p0 = ConformalParallel(fp, std::fabs(FCentreLat) * DegToRad, e, halfE);

    // Compared with 0.1 exactly: a parallel set to 0.1 is stored as
    // 0.1000000015 and lies above it.
    const bool secant = phi1 != phi2 && FStdParallel1 > 0.1L && FStdParallel2 > 0.1L;
    const long double n = secant ? fp.Div(fp.Ln(p1.m) - fp.Ln(p2.m), fp.Ln(p1.t) - fp.Ln(p2.t))
                                 : static_cast<long double>(std::sin(static_cast<long double>(phi1)));
    if (fp.Faulted())
        return;

    // Each field is stored as soon as it is known; a fault keeps the rest.
    const auto store = [&fp](float& field, long double v) {
        const float f = fp.Single(v);
        if (!fp.Faulted())
            field = f;
        return !fp.Faulted();
    };
    if (!store(FCone, n) || !store(FInvCone, fp.Div(1, n)))
        return;
    const long double F = fp.Div(p1.m, n * fp.Pow(p1.t, n));
    if (!store(FLccScale, 1.095L * F) || !store(FInvLccScale, fp.Div(1, FLccScale)))
        return;
    if (!store(FRho0, fp.Pow(p0.t, n) * FLccScale))
        return;
    if (!store(FConeRad, n * Pi / 180))
        return;
    store(FInvConeRad, fp.Div(1, FConeRad));
}

void TMapping::RecalculateKindSpecific()
{
    // Edges of the view in radians, and the raster's height in widths.
    const float a = static_cast<float>((FCentreLat - FLatSpan / 2.0L) * DegToRad);
    const float b = static_cast<float>((FCentreLat + FLatSpan / 2.0L) * DegToRad);
    const long double r = static_cast<long double>(FHeight) * FInvWidth;
    const bool sized = FLatSpan != 0 && FWidth != 0 && FHeight != 0;
    TFpCheck fit; // unguarded: a fault throws

    switch (FKind) {
    case pkVanDerGrinten: {
        FScale = 0.155f;
        TFpCheck fp;
        const float vdg = fp.Single(Pi * FScale);
        if (fp.Faulted())
            break;
        FVdgScale = vdg;
        const float inv = fp.Single(fp.Div(1, FVdgScale));
        if (!fp.Faulted())
            FInvVdgScale = inv;
        break;
    }
    case pkAzimuthalEquidistantWide:
    case pkOrthographic:
    case pkLinearisedOrthographic:
    case pkGnomonic:
        if (sized) {
            // Plane ordinates of the lower and upper edge on the centre's meridian.
            const float ya = static_cast<float>(std::sin(static_cast<long double>(a)) * FCosCentreLat -
                                                std::cos(static_cast<long double>(a)) * FSinCentreLat);
            const float yb = static_cast<float>(std::sin(static_cast<long double>(b)) * FCosCentreLat -
                                                std::cos(static_cast<long double>(b)) * FSinCentreLat);
            FScale = SingleOrThrow(fit, fit.Div(r, std::fabs(static_cast<long double>(ya) - yb)));
        } else {
            FScale = (FKind == pkAzimuthalEquidistantWide || FKind == pkGnomonic) ? 0.4f : 0.8f;
        }
        break;
    case pkPolarStereographic: {
        TFpCheck fp;
        if (FLatSpan == 0) {
            FScale = 1.7f;
            FPolarOffset = static_cast<float>(static_cast<long double>(FCosCentreLat) * FCosCentreLat * FScale);
        } else {
            // Distances of the two edges from the pole on the unit sphere.
            const long double sign = FSouthern ? 1 : -1;
            const float ta = static_cast<float>(std::tan((Pi / 2 + sign * a) / 2));
            const float tb = static_cast<float>(std::tan((Pi / 2 + sign * b) / 2));
            FScale = SingleOrThrow(fit, fit.Div(1, std::fabs(static_cast<long double>(tb) - ta)));
            const float offset = fp.Single((static_cast<long double>(tb) + ta) * FScale / 2);
            if (!fp.Faulted())
                FPolarOffset = offset;
        }
        TFpCheck inv;
        const float invScale = inv.Single(inv.Div(1, FScale));
        if (!inv.Faulted())
            FInvScale = invScale;
        break;
    }
    case pkMercatorZoomed: {
        const float lower = static_cast<float>(FCentreLat - 0.5L * FLatSpan);
        const float upper = static_cast<float>(FCentreLat + 0.5L * FLatSpan);
        const long double ya = MercatorY(lower);
        const long double yb = MercatorY(upper);
        TFpCheck fp;
        const float scale = fp.Single(fp.Div(yb - ya, static_cast<long double>(upper) - lower));
        if (!fp.Faulted())
            FMercScale = scale;
        FMercOffset = NarrowOrThrow(MercatorY(FCentreLat) - 0.5L * FMercScale * FLatSpan);
        break;
    }
    case pkGreatCircle:
        if (sized) {
            FScale = SingleOrThrow(fit, fit.Div(r, std::fabs(static_cast<long double>(a) - b)));
        } else {
            // A full turn of arc across the raster's width (its height for a
            // tall raster); 1 / (2 pi) is the same single either way.
            TFpCheck fp;
            const float scale = fp.Single(FHeight > FWidth ? fp.Div(1, 2 * Pi) : fp.Div(r, 2 * Pi));
            if (!fp.Faulted())
                FScale = scale;
        }
        break;
    default:
        break;
    }
}

} // namespace quorin
