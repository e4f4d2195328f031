// SPDX-License-Identifier: GPL-3.0-or-later
// Setters, presets, derived fields and copying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>


#include "UTMmapping.h"
#include "ZelMapping.h"

using namespace quorin;

namespace {

// Drives the setters of TMapping and reads its public fields back, to pin down how setting one
// parameter changes the others. Order matters in these sequences: SetKind loads presets and
// selects the clamping and fitting rules, so it normally comes first, and SetCentreLat overwrites
// both standard parallels, so SetStdParallel1 and SetStdParallel2 follow it. Sizes and the
// latitude span then feed the derived scales and offsets. Values that are stored or copied are
// compared exactly, while many recomputed ones get a tolerance or a reference worked out in the
// test.
TEST(Parameters, NewMappingIsAllZero)
{
    TMapping m;
    EXPECT_EQ(m.FKind, pkUnknown);
    EXPECT_EQ(m.FWidth, 0);
    EXPECT_EQ(m.FHeight, 0);
    EXPECT_EQ(m.FScale, 0);
    EXPECT_EQ(m.FXOffset, 0);
    EXPECT_EQ(m.Panel, 0);
    EXPECT_FALSE(m.FSouthern);
}

// The kind number is the index into ProjectionNames, so reordering either the names or the kinds
// breaks the pairing that this list fixes.
TEST(Parameters, DisplayNames)
{
    const char* expected[15] = {"Unknown", "Cylindrical equidistant (full)", "Cylindrical equidistant (zoomed)",
                                "Azimuthal equidistant", "Azimuthal equidistant (wide)", "Mercator (full)",
                                "Mercator (zoomed)", "Orthographic", "Linearised Orthographic",
                                "Polar Stereographic", "Lambert Conformal Conic", "Gnomonic", "Van der Grinten",
                                "Great Circle", "Linear-based"};
    for (int k = 0; k < 15; ++k)
        EXPECT_STREQ(ProjectionNames[k], expected[k]) << k;
}

TEST(Parameters, SizesKeepTheirSinglePrecisionReciprocals)
{
    TMapping m;
    m.SetKind(1);
    m.SetHeight(4320);
    m.SetWidth(8640);
    EXPECT_EQ(m.FHalfHeight, 2160);
    EXPECT_EQ(m.FInvHeight, 1.0f / 4320);
    // The reciprocal is held as a float, so the literal is 1/8640 rounded to single precision and
    // is compared exactly.
    EXPECT_EQ(m.FInvWidth, 0.000115740739f);
    m.SetHeight(0);
    EXPECT_EQ(m.FInvHeight, 1.0f / 4320); // a size of 0 keeps the old reciprocal
    m.SetHeight(-7);
    EXPECT_EQ(m.FHalfHeight, -3); // truncated toward zero
}

// The limit depends on the kind, so SetKind has to run before SetLatSpan: a span of 200 is stored
// as 180 for the zoomed cylindrical kind but stays 200 for the great circle.
TEST(Parameters, LatitudeSpanIsClampedExceptForTheGreatCircle)
{
    const struct {
        std::uint8_t kind;
        float stored;
    } cases[] = {{pkCylEquidistantZoomed, 180}, {pkGreatCircle, 200}};
    for (const auto& c : cases) {
        TMapping m;
        m.SetKind(c.kind);
        m.SetLatSpan(200);
        EXPECT_EQ(m.FLatSpan, c.stored) << int(c.kind);
    }
}

// For the polar and conic kinds a latitude too close to 0 is pushed out to 0.001 on its own side,
// so 0.0005 becomes 0.001 and -0.0005 becomes -0.001. Exactly 0 goes to the southern side. A value
// already farther out, such as 0.002, is kept, and the cylindrical kind accepts 0 as it is and
// stays northern.
TEST(Parameters, CentreOnTheEquatorMovesOffItForPolarAndConic)
{
    const struct {
        std::uint8_t kind;
        float value, stored;
        bool southern;
    } cases[] = {
        {pkPolarStereographic, 0, -0.001f, true},   {pkLambertConformalConic, 0, -0.001f, true},
        {pkLambertConformalConic, 0.0005f, 0.001f, false}, {pkPolarStereographic, -0.0005f, -0.001f, true},
        {pkCylEquidistantFull, 0, 0, false},        {pkLambertConformalConic, 0.002f, 0.002f, false},
    };
    for (const auto& c : cases) {
        TMapping m;
        m.SetKind(c.kind);
        m.SetCentreLat(c.value);
        EXPECT_EQ(m.FCentreLat, c.stored) << int(c.kind) << " " << c.value;
        EXPECT_EQ(m.FSouthern, c.southern) << int(c.kind) << " " << c.value;
    }
}

TEST(Parameters, CentreLatitudeSetsBothStandardParallels)
{
    TMapping m;
    m.SetKind(pkLambertConformalConic);
    m.SetCentreLat(-30);
    // The parallels hold magnitudes: a centre of -30 gives 30 for both, and the hemisphere
    // survives only in FSouthern and in the sign of the centre fields.
    EXPECT_EQ(m.FStdParallel1, 30);
    EXPECT_EQ(m.FStdParallel2, 30);
    EXPECT_TRUE(m.FSouthern);
    EXPECT_FLOAT_EQ(m.FSinCentreLat, -0.5f);
    // A parallel's own setter also drops the sign, and it changes just that one, leaving the other
    // at the value the centre gave it.
    m.SetStdParallel1(-20);
    EXPECT_EQ(m.FStdParallel1, 20);
    EXPECT_EQ(m.FStdParallel2, 30);
}

TEST(Parameters, PresetsOverwriteOnlyTheirFields)
{
    TMapping m;
    m.SetCentreLon(25);
    m.SetLonSpan(40);
    m.SetKind(pkMercatorFull);
    EXPECT_EQ(m.FCentreLon, 0);
    EXPECT_EQ(m.FLonSpan, 360);
    // The west edge is the centre longitude less half the span, here 0 - 360 / 2.
    EXPECT_EQ(m.FWest, -180);

    TMapping before;
    before.SetKind(pkCylEquidistantFull);
    before.SetHeight(100);
    before.SetWidth(200);
    before.SetCentreLon(25);
    before.SetCentreLat(10);
    before.SetLonSpan(40);
    before.SetLatSpan(30);
    TMapping after = before;
    // Switching to the linear-based kind changes the kind and leaves the listed fields alone,
    // unlike the Mercator preset above, which replaced the centre longitude and span.
    after.SetKind(pkLinearBased);
    EXPECT_EQ(after.FKind, pkLinearBased);
    const float TMapping::*fields[] = {&TMapping::FCentreLon, &TMapping::FCentreLat, &TMapping::FLonSpan,
                                        &TMapping::FLatSpan,   &TMapping::FWest,      &TMapping::FSouth,
                                        &TMapping::FScale,     &TMapping::FCone,      &TMapping::FRho0,
                                        &TMapping::FMercScale, &TMapping::FInvWidth,  &TMapping::FStdParallel1};
    for (auto f : fields)
        EXPECT_EQ(before.*f, after.*f);
}

// A 0 in either scale column means that stage is not checked for the kind. The first stage sees
// the preset before there is a size, the second sees the fit to the raster. For the great circle
// the sized value is the height to width ratio over the span in radians: 0.5 / 1.0471976 =
// 0.4774648. The azimuthal equidistant and Van der Grinten kinds keep their preset through both
// stages.
TEST(Parameters, ScalePresetsAndFits)
{
    const struct {
        std::uint8_t kind;
        float scaleUnsized, scaleSized; // sized: 1000 x 500, centre 0, span 60
    } cases[] = {
        {pkAzimuthalEquidistant, 0.75f, 0.75f}, {pkAzimuthalEquidistantWide, 0.4f, 0.5f},
        {pkOrthographic, 0.8f, 0.5f},           {pkLinearisedOrthographic, 0.8f, 0.5f},
        {pkGnomonic, 0.4f, 0.5f},               {pkGreatCircle, 0, 0.477464829f},
        {pkVanDerGrinten, 0.155f, 0.155f},      {pkPolarStereographic, 1.7f, 0},
    };
    for (const auto& c : cases) {
        TMapping m;
        m.SetKind(c.kind);
        m.SetCentreLat(0);
        if (c.scaleUnsized != 0) {
            EXPECT_FLOAT_EQ(m.FScale, c.scaleUnsized) << int(c.kind);
        }
        m.SetHeight(500);
        m.SetWidth(1000);
        m.SetLatSpan(60);
        if (c.scaleSized != 0) {
            EXPECT_FLOAT_EQ(m.FScale, c.scaleSized) << int(c.kind);
        }
    }
}

TEST(Parameters, GreatCircleWithoutSpanFitsTheWholeTurn)
{
    TMapping m;
    m.SetKind(pkGreatCircle);
    m.SetWidth(1000);
    m.SetHeight(500);
    EXPECT_FLOAT_EQ(m.FScale, 0.5f / 6.2831855f);
    // Once the height exceeds the width the ratio no longer counts and 1 takes its place, so 2000
    // by 1000 gives 1 / 2 pi and not 2 / 2 pi.
    m.SetHeight(2000);
    EXPECT_FLOAT_EQ(m.FScale, 1 / 6.2831855f);
}

// The fit divides by 2 pi itself, not by its single-precision value, which
// differs in the last place for most sizes.
TEST(Parameters, GreatCircleWholeTurnFitIsExactToTheLastPlace)
{
    const long double twoPi = 2 * std::numbers::pi_v<long double>;
    const struct {
        std::int32_t width, height;
    } cases[] = {{3, 1}, {6, 1}, {11, 1}, {1000, 500}, {1000, 1000}, {500, 1000}};
    for (const auto& c : cases) {
        TMapping m;
        m.SetKind(pkGreatCircle);
        m.SetWidth(c.width);
        m.SetHeight(c.height);
        // The ratio uses the reciprocal of the width already rounded to float, as the mapping
        // stores it, and everything after that stays in long double until one final rounding. For
        // 1000 x 1000 the ratio therefore comes out slightly above 1, and since the height is not
        // greater than the width it is still used as it is.
        const long double r = static_cast<long double>(c.height) * static_cast<float>(1.0L / c.width);
        const float expected = static_cast<float>(c.height > c.width ? 1 / twoPi : r / twoPi);
        EXPECT_EQ(m.FScale, expected) << c.width << " x " << c.height;
    }
}

TEST(Parameters, PolarFitPutsTheSpanOnTheRaster)
{
    TMapping m;
    m.SetKind(pkPolarStereographic);
    m.SetHeight(500);
    m.SetWidth(500);
    m.SetCentreLat(60);
    EXPECT_FLOAT_EQ(m.FScale, 1.7f);
    EXPECT_FLOAT_EQ(m.FPolarOffset, 1.7f * 0.25f);
    EXPECT_FLOAT_EQ(m.FInvScale, 1 / 1.7f);
    m.SetLatSpan(20); // 50 to 70 degrees north fills one raster height
    // The edges are projected as the tangent of half the colatitude: tan 20 degrees = 0.3640 for
    // 50 north and tan 10 degrees = 0.1763 for 70 north. Their difference, 0.1876, has to fill one
    // raster height, which gives a scale near 5.329 and an offset near 1.440.
    const double ta = std::tan((std::numbers::pi / 2 - 50 * std::numbers::pi / 180) / 2), tb = std::tan((std::numbers::pi / 2 - 70 * std::numbers::pi / 180) / 2);
    EXPECT_NEAR(m.FScale, 1 / (ta - tb), 1e-4);
    EXPECT_NEAR(m.FPolarOffset, (ta + tb) / (ta - tb) / 2, 1e-5);
}

TEST(Parameters, StandardKinds)
{
    // The loop runs past the last named kind, 14, to show that SetKind takes larger numbers and
    // that they do not count as standard. Kind 8, the linearised orthographic, is the one gap
    // inside the range.
    for (int k = 0; k < 20; ++k) {
        TMapping m;
        m.SetKind(static_cast<std::uint8_t>(k));
        EXPECT_EQ(m.IsStandardKind(), k >= 1 && k <= 13 && k != 8) << k;
    }
}

TEST(Parameters, LargerSideAndOffsets)
{
    TMapping m;
    m.SetHeight(4320);
    m.SetWidth(8640);
    EXPECT_EQ(m.GetLargerSide(), 8640);
    EXPECT_EQ(m.GetPlotWidth(), 8640);
    m.SetHeight(9000);
    EXPECT_EQ(m.GetLargerSide(), 9000);
    m.SetXOffset(7);
    m.SetYOffset(-3);
    EXPECT_EQ(m.GetXOffset(), 7);
    EXPECT_EQ(m.GetYOffset(), -3);
    // The offsets are float fields behind integer accessors, so a fraction written straight to the
    // field is lost on reading.
    m.FXOffset = 2.5f;
    EXPECT_EQ(m.GetXOffset(), 2);
    m.SetXOffset(2147483647); // stored as 2^31, read back at the limit
    EXPECT_EQ(m.GetXOffset(), 2147483647);
}

// Setting the centre latitude to 45 resets both parallels to 45, so a copy that set the centre
// last would lose 30 and 60. The target starts as a full Mercator mapping to show that its presets
// do not survive the copy.
TEST(Parameters, AssignCopiesTheParallelsAfterTheCentre)
{
    TMapping source;
    source.SetKind(pkLambertConformalConic);
    source.SetHeight(400);
    source.SetWidth(600);
    source.SetCentreLon(-20);
    source.SetCentreLat(45);
    source.SetStdParallel1(30);
    source.SetStdParallel2(60);
    source.SetXOffset(4);
    source.SetYOffset(2);
    source.Panel = 3;
    source.Rotation = 12;

    TMapping copy;
    copy.SetKind(pkMercatorFull);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.FKind, pkLambertConformalConic);
    EXPECT_EQ(copy.FStdParallel1, 30);
    EXPECT_EQ(copy.FStdParallel2, 60);
    EXPECT_EQ(copy.FCentreLat, 45);
    EXPECT_EQ(copy.FCentreLon, -20);
    EXPECT_EQ(copy.FCone, source.FCone);
    EXPECT_EQ(copy.FRho0, source.FRho0);
    EXPECT_EQ(copy.GetXOffset(), 4);
    EXPECT_EQ(copy.GetYOffset(), 2);
    EXPECT_EQ(copy.Panel, 3);
    EXPECT_EQ(copy.Rotation, 12);
}

// Assigning a mapping to itself must not lose what the presets overwrite.
TEST(Parameters, AssignToItselfKeepsTheValues)
{
    TMapping m;
    m.SetKind(pkCylEquidistantZoomed);
    m.SetHeight(100);
    m.SetWidth(200);
    m.SetCentreLon(30);
    m.SetLonSpan(90);
    // Loading the kind's presets first would wipe the centre and span of the very object being
    // read. The surviving west edge is 30 - 90 / 2 = -15.
    m.Assign(m);
    EXPECT_EQ(m.FCentreLon, 30);
    EXPECT_EQ(m.FWest, -15);
}

// Both standard parallels at 90 make the cone constant 0: the conic fields
// from its reciprocal on keep their previous values.
TEST(Parameters, ConicFaultKeepsTheLaterFields)
{
    TMapping m;
    m.SetKind(pkLambertConformalConic);
    m.SetCentreLat(45);
    const float invCone = m.FInvCone, scale = m.FLccScale, rho0 = m.FRho0;
    // The cone constant is written before its reciprocal is taken, so it alone shows the new
    // value, sin 0 = 0. The failed division does not reach the caller as an exception, unlike in
    // the span fits tested further down.
    m.SetCentreLat(90);
    EXPECT_EQ(m.FCone, 0);
    EXPECT_EQ(m.FInvCone, invCone);
    EXPECT_EQ(m.FLccScale, scale);
    EXPECT_EQ(m.FRho0, rho0);
}

// The cone constant: the secant cone through both standard parallels when
// they differ and both exceed 0.1 degrees, else the tangent cone, sin phi1.
// The parallels enter as 90 degrees minus their stored value.
TEST(Parameters, ConeConstantOfTheStandardParallels)
{
    const long double e2 = 0.006694318f;
    const long double e = std::sqrt(e2);
    const auto radians = [](long double deg) { return deg * std::numbers::pi_v<long double> / 180; };
    // Gives the two ellipsoidal terms of a conformal cone at latitude phi: t, the isometric
    // colatitude term, and mm, the radius of the parallel relative to the semi-major axis.
    const auto tAndM = [&](long double phi, long double& t, long double& mm) {
        const long double es = e * std::sin(phi);
        t = std::tan(std::numbers::pi_v<long double> / 4 - phi / 2) / std::pow((1 - es) / (1 + es), e / 2);
        mm = std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    };
    const struct {
        float std1, std2;
        bool secant;
    } cases[] = {
        {30, 60, true},   {0.1f, 30, true}, // 0.1 is stored just above 0.1
        {30, 0.1f, true}, {0.09f, 30, false}, {45, 45, false},
    };
    for (const auto& c : cases) {
        TMapping m;
        m.SetKind(pkLambertConformalConic);
        m.SetCentreLat(45);
        m.SetStdParallel1(c.std1);
        m.SetStdParallel2(c.std2);
        // The angles are rounded to float before the reference value is computed in long double;
        // the tolerance of 1e-6 absorbs what single-precision arithmetic leaves.
        const long double phi1 = static_cast<float>(radians(90.0L - c.std1));
        const long double phi2 = static_cast<float>(radians(90.0L - c.std2));
        // The tangent cone is the starting value because with equal parallels the secant formula
        // would be 0 / 0. For 45 and 45 the constant is sin 45 degrees = 0.7071, and for 0.09 and
        // 30 it is sin 89.91 degrees, almost 1.
        long double n = std::sin(phi1);
        if (c.secant) {
            long double t1, m1, t2, m2;
            tAndM(phi1, t1, m1);
            tAndM(phi2, t2, m2);
            n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
        }
        EXPECT_NEAR(m.FCone, static_cast<double>(n), 1e-6) << c.std1 << " " << c.std2;
    }
}

TEST(Parameters, ZoomedMercatorWithoutSpanKeepsItsScale)
{
    TMapping m;
    m.SetKind(pkMercatorZoomed);
    m.SetCentreLat(40);
    m.SetLatSpan(20);
    const float scale = m.FMercScale;
    EXPECT_NEAR(scale, (MercatorY(50) - MercatorY(30)) / 20, 1e-5);
    // The offset is built from the centre, 40, less half the span times the scale, and not from
    // the projected southern edge at 30.
    EXPECT_NEAR(m.FMercOffset, MercatorY(40) - 10 * scale, 1e-4);
    m.SetLatSpan(0); // 0 / 0: the scale keeps its value
    EXPECT_EQ(m.FMercScale, scale);
}

// The disc, span and polar fits divide outside any guard: a span too small to
// tell its edges apart is reported to the setter's caller.
TEST(Parameters, FitsOfATinySpanThrow)
{
    for (std::uint8_t kind : {pkAzimuthalEquidistantWide, pkOrthographic, pkLinearisedOrthographic, pkGnomonic,
                              pkGreatCircle, pkPolarStereographic}) {
        TMapping m;
        m.SetKind(kind);
        m.SetHeight(500);
        m.SetWidth(1000);
        m.SetCentreLat(40);
        EXPECT_THROW(m.SetLatSpan(1e-12f), EMathError) << int(kind);
        // The span is stored before the fit runs, so a caller that catches the exception finds the
        // new span in the mapping, not the previous one.
        EXPECT_EQ(m.FLatSpan, 1e-12f);
    }
}

TEST(Parameters, TransverseMercatorConstants)
{
    EXPECT_EQ(Wgs84SemiMajor, 6378137.0f);
    // Floats of this size are 0.5 apart, so the WGS 84 semi-minor axis of about 6356752.314 m
    // rounds to 6356752.5.
    EXPECT_EQ(Wgs84SemiMinor, 6356752.5f);
    EXPECT_EQ(UtmScaleFactor, 0.9996f);
}

} // namespace
