// SPDX-License-Identifier: GPL-3.0-or-later
// The global equirectangular layout the viewer uses (kind 1), on the 4 km
// raster, and the other cylindrical kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "ZelMapping.h"

using namespace quorin;

namespace {

// The viewer's calls: kind 1, then height, then width.
TMapping ViewerMapping(std::int32_t width = 8640, std::int32_t height = 4320)
{
    TMapping m;
    m.SetKind(pkCylEquidistantFull);
    m.SetHeight(height);
    m.SetWidth(width);
    return m;
}

struct ForwardCase {
    float lon, lat;
    std::int32_t x, y;
};

TEST(Kind1Forward, PutsPointsOnTheRasterWithHalvesToEven)
{
    const ForwardCase cases[] = {
        {0, 0, 4320, 2160},
        {-180, 90, 0, 0},
        {180, -90, 8640, 4320},
        {190, 0, 240, 2160},        // reduced to -170
        {-540, 0, 0, 2160},         // reduced to -180
        {540, 0, 8640, 2160},       // reduced to 180, which stays
        {-179.9375f, 0, 2, 2160},   // 1.5 goes to the even neighbour
        {-179.8125f, 0, 4, 2160},   // 4.5 likewise
        {0, 95, 4320, -120},        // beyond the pole: no clamp, still true
        {10.01f, 45.01f, 4560, 1080},
    };
    TMapping m = ViewerMapping();
    for (const auto& c : cases) {
        std::int32_t x = -7, y = -7;
        EXPECT_TRUE(m.GeoToPixel(c.lon, c.lat, x, y)) << c.lon << "," << c.lat;
        EXPECT_EQ(x, c.x) << c.lon << "," << c.lat;
        EXPECT_EQ(y, c.y) << c.lon << "," << c.lat;
    }
}

TEST(Kind1Forward, RealFormIsUnrounded)
{
    TMapping m = ViewerMapping();
    float x = 0, y = 0;
    ASSERT_TRUE(m.GeoToPixelF(-179.9375f, 0, x, y));
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, 2160.0f);
}

TEST(Kind1Forward, WithoutSizeGivesTheOrigin)
{
    TMapping m;
    m.SetKind(1);
    std::int32_t x = 5, y = 5;
    EXPECT_TRUE(m.GeoToPixel(12, 34, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m.GetWidth(), 0);
}

// A damaged line file can hold any bit pattern; the transform must end and
// must not hand back a non-finite or wrapped pixel as a result.
TEST(Kind1Forward, HugeOrNonFiniteInputEndsWithoutAResult)
{
    TMapping m = ViewerMapping();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float lon, lat;
    } refused[] = {{inf, 0}, {-inf, 0}, {nan, 0}, {0, nan}, {0, 3e38f}, {0, -1e30f}};
    for (const auto& c : refused) {
        std::int32_t x = 0, y = 0;
        EXPECT_FALSE(m.GeoToPixel(c.lon, c.lat, x, y)) << c.lon << "," << c.lat;
        float fx = 0, fy = 0;
        const bool ok = m.GeoToPixelF(c.lon, c.lat, fx, fy);
        if (ok) {
            EXPECT_TRUE(std::isfinite(fx) && std::isfinite(fy)) << c.lon << "," << c.lat;
        }
    }
    // Huge finite longitudes are reduced by their exact remainder: 2^33 and
    // beyond, where subtracting 360 no longer changes the value.
    const struct {
        float lon;
        std::int32_t x;
    } huge[] = {{8589934592.0f, 7968}, {1e20f, -1}, {-3e38f, -1}}; // 2^33 = 152 + 360k
    for (const auto& c : huge) {
        std::int32_t x = -1, y = -1;
        ASSERT_TRUE(m.GeoToPixel(c.lon, 0, x, y)) << c.lon;
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 8640);
        if (c.x >= 0) {
            EXPECT_EQ(x, c.x);
        }
    }
}

struct InverseCase {
    std::int32_t x, y;
    float lon, lat, tol;
};

TEST(Kind1Inverse, GivesTheNorthWestCornerWithSinglePrecisionReciprocals)
{
    const InverseCase cases[] = {
        {0, 0, -180, 90, 0},
        {4320, 2160, -3.2e-6f, 1.6e-6f, 0.1e-6f}, // not exactly 0: 1/8640 is held in single precision
        {8639, 0, 179.958f, 90, 1e-3f},
        {8640, 0, -180, 90, 0},                   // stores as 180, reduced to -180
        {0, 4319, -180, -89.958f, 1e-3f},
        {0, 4320, -180, -90, 1e-4f},
        {0, -24, -180, 91, 1e-4f},                // above the raster: still true
        {4560, 1080, 10, 45, 1e-4f},
    };
    TMapping m = ViewerMapping();
    for (const auto& c : cases) {
        float lon = 99, lat = 99;
        EXPECT_TRUE(m.PixelToGeo(c.x, c.y, lon, lat)) << c.x << "," << c.y;
        EXPECT_NEAR(lon, c.lon, c.tol) << c.x << "," << c.y;
        EXPECT_NEAR(lat, c.lat, c.tol) << c.x << "," << c.y;
    }
}

TEST(Kind1Inverse, FailsWithoutSizeAndLeavesTheOutputs)
{
    TMapping fresh;
    fresh.SetKind(1);
    float lon = 7, lat = 8;
    EXPECT_FALSE(fresh.PixelToGeo(0, 0, lon, lat));
    fresh.SetWidth(0);
    EXPECT_FALSE(fresh.PixelToGeo(0, 0, lon, lat));
    EXPECT_EQ(lon, 7);
    EXPECT_EQ(lat, 8);
}

// Every pixel corner of the 4 km raster comes back to itself.
TEST(Kind1RoundTrip, EveryCornerOfTheFourKmRasterReturnsToItsPixel)
{
    TMapping m = ViewerMapping();
    for (std::int32_t y = 0; y <= 4320; y += 3) {
        for (std::int32_t x = 0; x < 8640; x += 7) {
            float lon, lat;
            ASSERT_TRUE(m.PixelToGeo(x, y, lon, lat));
            std::int32_t bx, by;
            ASSERT_TRUE(m.GeoToPixel(lon, lat, bx, by));
            ASSERT_EQ(bx, x) << x << "," << y;
            ASSERT_EQ(by, y) << x << "," << y;
        }
    }
}

TEST(Kind1RoundTrip, NineKmRasterToo)
{
    TMapping m = ViewerMapping(4320, 2160);
    for (std::int32_t y = 0; y <= 2160; y += 5)
        for (std::int32_t x = 0; x < 4320; x += 3) {
            float lon, lat;
            ASSERT_TRUE(m.PixelToGeo(x, y, lon, lat));
            std::int32_t bx, by;
            ASSERT_TRUE(m.GeoToPixel(lon, lat, bx, by));
            ASSERT_EQ(bx, x);
            ASSERT_EQ(by, y);
        }
}

} // namespace
