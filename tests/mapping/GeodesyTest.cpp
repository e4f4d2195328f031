// SPDX-License-Identifier: GPL-3.0-or-later
// Great-circle distance and the Mercator ordinate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <cmath>
#include <limits>

#include "ZelMapping.h"

using namespace quorin;

namespace {

// Checks GreatCircleKm against arcs on a sphere, and MercatorY together with its inverse
// MercatorLat. The distance comes back through the last argument, with the return value telling
// whether there is one, while the Mercator functions return their value directly and hold input
// beyond the poles to the pole.
TEST(GreatCircle, DistancesOnTheSphere)
{
    const double quarter = 6378.135 * std::numbers::pi / 2;
    const struct {
        float lon1, lat1, lon2, lat2;
        double km;
    } cases[] = {
        {0, 0, 90, 0, quarter},          {0, 0, 0, 90, quarter},  {0, 0, 180, 0, 2 * quarter},
        {0, 0, 0, 0, 0},                 {12.5f, 41.9f, 12.5f, 41.9f, 0}, {-70, -33, 110, 33, 2 * quarter},
        {0, 89.99f, 180, 89.99f, 2.226}, // across the pole
    };
    for (const auto& c : cases) {
        float d = -1;
        EXPECT_TRUE(GreatCircleKm(c.lon1, c.lat1, c.lon2, c.lat2, d));
        EXPECT_NEAR(d, c.km, 0.01) << c.lon1 << "," << c.lat1 << " " << c.lon2 << "," << c.lat2;
    }
}

// The radius is 6378.135 km itself; its single-precision neighbour
// 6378.13525 would move most distances by a unit in the last place.
TEST(GreatCircle, DistanceIsExactToTheLastPlace)
{
    for (const float lon : {1.0f, 2.0f, 5.0f, 7.0f, 90.0f, 107.0f}) {
        // Worked out in long double, so that the expected value is rounded to single precision
        // only once, at the cast.
        const long double arc = lon * std::numbers::pi_v<long double> / 180;
        float d = -1;
        ASSERT_TRUE(GreatCircleKm(0, 0, lon, 0, d));
        EXPECT_EQ(d, static_cast<float>(arc * 6378.135L)) << lon;
    }
}

TEST(GreatCircle, NonFiniteInputLeavesTheDistance)
{
    float d = 5;
    EXPECT_FALSE(GreatCircleKm(0, 0, std::numeric_limits<float>::quiet_NaN(), 0, d));
    EXPECT_FALSE(GreatCircleKm(0, 0, 0, std::numeric_limits<float>::infinity(), d));
    EXPECT_EQ(d, 5);
}

TEST(Mercator, OrdinateAndItsInverse)
{
    EXPECT_EQ(MercatorY(0), 0);
    // The ordinate is in degrees: ln tan 67.5 is 0.8814 radians, or 50.499.
    EXPECT_NEAR(MercatorY(45), 50.499, 1e-3);
    EXPECT_NEAR(MercatorY(-45), -50.499, 1e-3);
    // The tolerance is relative above one degree, 1.2e-3 at 60, and a fixed 2e-5 below it.
    for (float lat : {-85.0f, -60.0f, -1e-3f, 1e-3f, 30.0f, 60.0f, 89.0f})
        EXPECT_NEAR(MercatorLat(MercatorY(lat)), lat, 2e-5 * std::max(1.0f, std::fabs(lat))) << lat;
    // The true ordinate of a pole is infinite, so only a large finite value is asked for.
    EXPECT_TRUE(std::isfinite(MercatorY(90)));
    EXPECT_GT(MercatorY(90), 1000);
}

TEST(Mercator, BeyondThePolesStaysFinite)
{
    EXPECT_EQ(MercatorY(95), MercatorY(90));
    EXPECT_EQ(MercatorY(-120), -MercatorY(90));
    EXPECT_EQ(MercatorLat(1e30f), 90);
    EXPECT_EQ(MercatorLat(-1e30f), -90);
}

} // namespace
