// SPDX-License-Identifier: GPL-3.0-or-later
// Polar stereographic, Lambert conformal conic and Van der Grinten, and the
// frame every kind shares (offsets, unknown kinds, faults).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "ZelMapping.h"

using namespace quorin;

namespace {

// Checks pixels and positions against closed forms, against the mirrored view from the other
// hemisphere, and by sending a point forward and its rounded pixel back through the inverse.
// Mappings come from Sized, which leaves centre and spans to the test, or from Viewing, which sets
// them for the tests that loop over kinds. PlaneOf turns pixels into width units so that they can
// be compared with formulas. The later tests pin down what false means for the outputs, which
// differs between a refused point, an unknown kind, a point off the raster and a fault.
constexpr float Pi = std::numbers::pi_v<float>;

// The centre longitude stays at its default of 0, which the Van der Grinten cases rely on when
// they expect x 0 on meridian 0. The polar and conic tests set their centre latitude afterwards.
TMapping Sized(std::uint8_t kind, std::int32_t width, std::int32_t height)
{
    TMapping m;
    m.SetKind(kind);
    m.SetHeight(height);
    m.SetWidth(width);
    return m;
}

// Plane coordinates back from the unrounded pixel of the standard frame.
void PlaneOf(const TMapping& m, float X, float Y, double& x, double& y)
{
    // Both axes are divided by the width, so a unit has the same length across and down: on 1000 x
    // 1000 pixels, (750, 250) gives (0.25, 0.25). Offsets are not taken out, so the mapping must
    // have none.
    x = X / double(m.FWidth) - 0.5;
    y = (m.FHalfHeight - Y) / double(m.FWidth);
}

TEST(VanDerGrinten, PolesEquatorAndCentralMeridian)
{
    TMapping m = Sized(pkVanDerGrinten, 1000, 1000);
    // Plane units again, with the poles and the 180 degree meridian 0.155 pi = 0.487 from the
    // centre. At 60N the arc sine of 2/3 is 41.8 degrees and the tangent of its half 0.382, so y
    // is 0.186, or row 314. A pole is a single point, hence the same result for longitudes 0 and
    // 45.
    const struct {
        float lon, lat;
        double x, y;
    } cases[] = {
        {0, 90, 0, 0.155 * Pi},   {0, -90, 0, -0.155 * Pi},  {45, 90, 0, 0.155 * Pi},
        {180, 0, 0.155 * Pi, 0},  {-90, 0, -0.155 * Pi / 2, 0},
        {0, 60, 0, 0.155 * Pi * std::tan(std::asin(2 * 60 / 180.0) / 2)},
    };
    for (const auto& c : cases) {
        float X, Y;
        ASSERT_TRUE(m.GeoToPixelF(c.lon, c.lat, X, Y)) << c.lon << "," << c.lat;
        double x, y;
        PlaneOf(m, X, Y, x, y);
        EXPECT_NEAR(x, c.x, 1e-5) << c.lon << "," << c.lat;
        EXPECT_NEAR(y, c.y, 1e-5) << c.lon << "," << c.lat;
    }
}

TEST(VanDerGrinten, PanelsZoomOntoTheirPiece)
{
    TMapping m = Sized(pkVanDerGrinten, 1200, 600);
    float X0, Y0;
    ASSERT_TRUE(m.GeoToPixelF(40, 30, X0, Y0));
    double x0, y0;
    PlaneOf(m, X0, Y0, x0, y0);
    // Height over width, 600 / 1200. It converts rise, which counts raster heights, into the width
    // units of y, while shift already counts widths.
    const double r = 0.5;
    const struct {
        std::uint8_t panel;
        double scale, shift, rise;
    } cases[] = {{1, 2, 0.5, -0.5}, {4, 2, -0.5, 0.5}, {5, 3, 1, -1}, {9, 3, 0, 0}, {13, 3, -1, 1}, {14, 1, 0, 0}};
    for (const auto& c : cases) {
        m.Panel = c.panel;
        float X, Y;
        // The point need not lie in the panel. Panel 1 moves this one, east of the centre, past
        // the right edge, and both directions must still return true.
        ASSERT_TRUE(m.GeoToPixelF(40, 30, X, Y));
        double x, y;
        PlaneOf(m, X, Y, x, y);
        EXPECT_NEAR(x, c.scale * x0 + c.shift, 1e-5) << int(c.panel);
        EXPECT_NEAR(y, c.scale * y0 + c.rise * r, 1e-5) << int(c.panel);
        // and back
        float lon, lat;
        ASSERT_TRUE(m.PixelToGeo(std::lround(X), std::lround(Y), lon, lat)) << int(c.panel);
        // In panel 14 a degree near the centre is about 3.2 pixels, so rounding to a pixel alone
        // can cost some 0.15 degrees.
        EXPECT_NEAR(lon, 40, 0.3) << int(c.panel);
        EXPECT_NEAR(lat, 30, 0.3) << int(c.panel);
    }
    m.Panel = 9; // the centre of the world stays in the middle
    std::int32_t X, Y;
    ASSERT_TRUE(m.GeoToPixel(0, 0, X, Y));
    EXPECT_EQ(X, 600);
    EXPECT_EQ(Y, 300);
}

TEST(VanDerGrinten, InverseOnTheCentralColumn)
{
    TMapping m = Sized(pkVanDerGrinten, 1024, 1024);
    m.SetCentreLon(20);
    // Column 512 of 1024 is exactly x 0, so the longitude must equal the centre without tolerance.
    // The north pole falls at about row 13.4, so row 10 lies just beyond it and must still give a
    // position.
    for (std::int32_t row : {10, 100, 400, 600, 1000}) {
        float lon = 0, lat = 0;
        ASSERT_TRUE(m.PixelToGeo(512, row, lon, lat)) << row;
        EXPECT_EQ(lon, 20) << row;
    }
}

TEST(PolarStereographic, PoleAndCentre)
{
    TMapping m = Sized(pkPolarStereographic, 500, 500);
    m.SetCentreLat(60);
    m.SetCentreLon(-45);
    float X, Y;
    // The longitude given for a pole has no effect: 0 is passed with the centre at -45, and the
    // result is still the middle column, 212.5 pixels above the middle row.
    ASSERT_TRUE(m.GeoToPixelF(0, 90, X, Y)); // the pole: FPolarOffset heights above the middle
    EXPECT_FLOAT_EQ(X, 250);
    EXPECT_NEAR((m.FHalfHeight - Y) / 500.0, 1.7 * 0.25, 1e-6);
    ASSERT_TRUE(m.GeoToPixelF(-45, 60, X, Y)); // the centre: on the middle column
    EXPECT_NEAR(X, 250, 1e-3);
    ASSERT_TRUE(m.GeoToPixelF(45, 60, X, Y)); // east of the centre is to the right
    EXPECT_GT(X, 250);
    std::int32_t x = 3, y = 3;
    EXPECT_FALSE(m.GeoToPixel(10, -90, x, y)); // the far pole has no image
    EXPECT_EQ(x, 3);
}

// The exact pole pixel has no direction: it gives the centre latitude. A 2 x
// 2^24 raster makes the pole fall exactly on pixel (1, 1258291).
TEST(PolarStereographic, InverseOfThePolePixel)
{
    TMapping m = Sized(pkPolarStereographic, 2, 16777216);
    m.SetCentreLat(60);
    float lon = 0, lat = 0;
    // Half the height is 8388608 and the pole lies 0.425 heights up, which single precision makes
    // 7130317 rows, leaving row 1258291. Column 1 of 2 is the middle, so the distance from the
    // pole is exactly zero.
    ASSERT_TRUE(m.PixelToGeo(1, 1258291, lon, lat));
    EXPECT_EQ(lat, 60);
    ASSERT_TRUE(m.PixelToGeo(1, 1258292, lon, lat));
    EXPECT_NEAR(lat, 90, 1e-4);
}

TEST(PolarStereographic, SouthernViewMeasuresFromTheSouthPole)
{
    TMapping north = Sized(pkPolarStereographic, 500, 500);
    north.SetCentreLat(70);
    north.SetLatSpan(30);
    TMapping south = Sized(pkPolarStereographic, 500, 500);
    south.SetCentreLat(-70);
    south.SetLatSpan(30);
    const struct {
        float lon, lat;
    } points[] = {{0, 70}, {30, 80}, {-100, 60}, {170, 85}};
    for (const auto& p : points) {
        float xn, yn, xs, ys;
        ASSERT_TRUE(north.GeoToPixelF(p.lon, p.lat, xn, yn));
        ASSERT_TRUE(south.GeoToPixelF(p.lon, -p.lat, xs, ys));
        EXPECT_NEAR(xs, xn, 1e-3) << p.lon << "," << p.lat; // mirrored across the middle row
        EXPECT_NEAR(ys, 500 - yn, 1e-3) << p.lon << "," << p.lat;
        float lon, lat;
        ASSERT_TRUE(south.PixelToGeo(std::lround(xs), std::lround(ys), lon, lat));
        EXPECT_NEAR(lat, -p.lat, 0.1);
    }
    // The fit puts the edges of the span on the edges of the raster.
    const struct {
        // A reference, so the rows use the mappings set up above. Both are declared non-const,
        // which makes the const_cast below well defined.
        const TMapping& m;
        float lat;
        std::int32_t row;
    } edges[] = {{north, 55, 500}, {north, 85, 0}, {south, -55, 0}, {south, -85, 500}};
    for (const auto& e : edges) {
        std::int32_t X, Y;
        ASSERT_TRUE(const_cast<TMapping&>(e.m).GeoToPixel(0, e.lat, X, Y));
        EXPECT_EQ(X, 250) << e.lat;
        EXPECT_EQ(Y, e.row) << e.lat;
    }
}

TEST(LambertConic, SouthernViewMirrorsTheCone)
{
    TMapping north = Sized(pkLambertConformalConic, 800, 600);
    north.SetCentreLat(40);
    TMapping south = Sized(pkLambertConformalConic, 800, 600);
    south.SetCentreLat(-40);
    const struct {
        float lon, lat;
    } points[] = {{0, 40}, {20, 50}, {-30, 20}, {10, 70}};
    for (const auto& p : points) {
        float xn, yn, xs, ys;
        ASSERT_TRUE(north.GeoToPixelF(p.lon, p.lat, xn, yn));
        ASSERT_TRUE(south.GeoToPixelF(p.lon, -p.lat, xs, ys));
        EXPECT_NEAR(xs, xn, 1e-3);
        EXPECT_NEAR(ys - 300, 300 - yn, 1e-3);
    }
    // A cone touching the sphere at the equator has the constant sin 0 = 0, by which the
    // projection divides. Latitude 0 is therefore held as -0.001 and counts as southern.
    TMapping equator = Sized(pkLambertConformalConic, 800, 600);
    equator.SetCentreLat(0);
    EXPECT_TRUE(equator.FSouthern);
    EXPECT_EQ(equator.FCentreLat, -0.001f);
}

// The pole on the cone's side is the apex: rho 0, so x 0 and y FRho0.
TEST(LambertConic, ApexAndDistanceLimit)
{
    for (float centre : {70.0f, -70.0f}) {
        TMapping m = Sized(pkLambertConformalConic, 800, 600);
        m.SetCentreLat(centre);
        float X, Y;
        ASSERT_TRUE(m.GeoToPixelF(123, centre > 0 ? 90 : -90, X, Y)) << centre;
        double x, y;
        PlaneOf(m, X, Y, x, y);
        EXPECT_NEAR(x, 0, 1e-6);
        // In the southern view the apex lies below the middle row, so the sign turns while FRho0
        // itself does not carry the hemisphere.
        EXPECT_NEAR(y, centre > 0 ? m.FRho0 : -m.FRho0, 1e-6);
        std::int32_t ix = 1, iy = 2;
        EXPECT_FALSE(m.GeoToPixel(0, centre > 0 ? -30 : 30, ix, iy)) << centre; // 11000 km away
        EXPECT_EQ(ix, 1);
        EXPECT_EQ(iy, 2);
    }
}

TEST(LambertConic, RoundTrips)
{
    for (float centre : {30.0f, 60.0f, -45.0f}) {
        TMapping m = Sized(pkLambertConformalConic, 2000, 1500);
        m.SetCentreLon(10);
        m.SetCentreLat(centre);
        // The parallels are passed without a sign for the southern cone too: centre -45 gets 35
        // and 55.
        m.SetStdParallel1(std::fabs(centre) - 10);
        m.SetStdParallel2(std::fabs(centre) + 10);
        for (float dLon = -40; dLon <= 40; dLon += 20)
            for (float dLat = -20; dLat <= 20; dLat += 10) {
                float X, Y;
                ASSERT_TRUE(m.GeoToPixelF(10 + dLon, centre + dLat, X, Y));
                float lon, lat;
                ASSERT_TRUE(m.PixelToGeo(std::lround(X), std::lround(Y), lon, lat));
                EXPECT_NEAR(lon, 10 + dLon, 0.2) << centre << " " << dLon << "," << dLat;
                EXPECT_NEAR(lat, centre + dLat, 0.2) << centre << " " << dLon << "," << dLat;
            }
    }
}

// A mapping set up so that every kind with an inverse has (10, 20) on its
// raster.
TMapping Viewing(std::uint8_t kind)
{
    TMapping m;
    m.SetKind(kind);
    m.SetHeight(600);
    m.SetWidth(800);
    m.SetCentreLon(kind == pkMercatorFull ? 0 : 5);
    // With the spans below, the zoomed kinds show 25W to 35E and 5N to 45N. The tests of points
    // off the raster choose theirs from these limits.
    m.SetCentreLat(25);
    m.SetLonSpan(60);
    m.SetLatSpan(40);
    return m;
}

TEST(Frame, OffsetsAreRemovedBeforeEveryInverse)
{
    for (std::uint8_t kind = 1; kind <= 14; ++kind) {
        // This kind has no inverse to compare.
        if (kind == pkLinearisedOrthographic)
            continue;
        TMapping plain = Viewing(kind);
        TMapping shifted = Viewing(kind);
        shifted.SetXOffset(5);
        shifted.SetYOffset(3);
        std::int32_t x, y, sx, sy;
        ASSERT_TRUE(plain.GeoToPixel(10, 20, x, y)) << int(kind);
        ASSERT_TRUE(shifted.GeoToPixel(10, 20, sx, sy)) << int(kind);
        EXPECT_EQ(sx, x + 5) << int(kind);
        // A positive y offset moves the picture up, against the direction in which rows count.
        EXPECT_EQ(sy, y - 3) << int(kind);
        float lon, lat, slon, slat;
        ASSERT_TRUE(plain.PixelToGeo(x, y, lon, lat)) << int(kind);
        ASSERT_TRUE(shifted.PixelToGeo(sx, sy, slon, slat)) << int(kind);
        EXPECT_EQ(slon, lon) << int(kind);
        EXPECT_EQ(slat, lat) << int(kind);
    }
}

TEST(Frame, UnknownKindsProjectNothingButTheOffsets)
{
    for (std::uint8_t kind : {std::uint8_t(0), std::uint8_t(15), std::uint8_t(200)}) {
        TMapping m = Viewing(kind);
        m.SetXOffset(4);
        m.SetYOffset(6);
        std::int32_t x = 100, y = 100;
        EXPECT_FALSE(m.GeoToPixel(10, 20, x, y));
        // The return value is false, yet the offsets are still applied to what the caller passed
        // in: 100 + 4 and 100 - 6. The inverse leaves its outputs alone.
        EXPECT_EQ(x, 104);
        EXPECT_EQ(y, 94);
        float lon = 1, lat = 2;
        EXPECT_FALSE(m.PixelToGeo(10, 20, lon, lat));
        EXPECT_EQ(lon, 1);
        EXPECT_EQ(lat, 2);
    }
}

TEST(Frame, ZoomedMercatorReportsPointsOffTheRaster)
{
    TMapping m = Viewing(pkMercatorZoomed);
    std::int32_t x = 0, y = 0;
    EXPECT_TRUE(m.GeoToPixel(10, 20, x, y));
    // Unlike a refused point, this one has its pixel written despite the false result, and the
    // sign shows on which side it lies.
    EXPECT_FALSE(m.GeoToPixel(-40, 20, x, y)); // west of the view
    EXPECT_LT(x, 0);
    float fx, fy;
    EXPECT_FALSE(m.GeoToPixelF(10, 60, fx, fy)); // north of the view
    EXPECT_LT(fy, 0);
}

// A zero span is a division by zero inside the transform: false, and only
// what was computed before the fault is written.
TEST(Frame, ZeroSpansFaultInsideTheTransform)
{
    TMapping m = Viewing(pkCylEquidistantZoomed);
    m.SetLatSpan(0);
    std::int32_t x = -1, y = -1;
    EXPECT_FALSE(m.GeoToPixel(10, 20, x, y));
    // (10 - 5) / 60 of 800 pixels is 66.7, added to the middle column 400.
    EXPECT_EQ(x, 467); // the longitude still had its span
    EXPECT_EQ(y, -1);
    m.SetLonSpan(0);
    // The call before wrote 467, so x is reset to show that a zero longitude span stops the
    // transform before x is stored.
    x = -1;
    EXPECT_FALSE(m.GeoToPixel(10, 20, x, y));
    EXPECT_EQ(x, -1);
}

// Whatever the input, a true result never carries a non-finite value.
TEST(Frame, NoNonFiniteValueLeavesWithATrueResult)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0, 1e-30f, 89.9999f, 90, -90, 180, -180, 1e10f, -3e38f, inf, -inf,
                            std::numeric_limits<float>::quiet_NaN()};
    for (std::uint8_t kind = 0; kind <= 14; ++kind) {
        // One mapping serves the 144 points and 49 pixels of its kind, so state spoilt by a fault
        // could show in a later call.
        TMapping m = Viewing(kind);
        for (float lon : values)
            for (float lat : values) {
                float x, y;
                if (m.GeoToPixelF(lon, lat, x, y)) {
                    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << int(kind) << " " << lon << "," << lat;
                }
            }
        for (std::int32_t px : {-2147483647, -5000, 0, 400, 799, 100000, 2147483647})
            for (std::int32_t py : {-2147483647, -5000, 0, 300, 599, 100000, 2147483647}) {
                float lon, lat;
                if (m.PixelToGeo(px, py, lon, lat)) {
                    EXPECT_TRUE(std::isfinite(lon) && std::isfinite(lat)) << int(kind) << " " << px << "," << py;
                }
            }
    }
}

} // namespace

namespace {

// Rounding puts the cubic's arc-cosine argument just beyond -1 on the
// equator; every pixel of the equator row still has its position.
TEST(VanDerGrinten, EveryPixelOfTheEquatorRowInverts)
{
    TMapping m = Sized(pkVanDerGrinten, 1000, 1000);
    // On the equator the map ends at about columns 13.05 and 986.95, so this range stays just
    // inside it.
    for (std::int32_t x = 15; x < 985; ++x) {
        float lon, lat;
        ASSERT_TRUE(m.PixelToGeo(x, 500, lon, lat)) << x;
        EXPECT_NEAR(lat, 0, 1e-4) << x;
        std::int32_t bx, by;
        ASSERT_TRUE(m.GeoToPixel(lon, lat, bx, by));
        EXPECT_EQ(bx, x);
    }
}

} // namespace
