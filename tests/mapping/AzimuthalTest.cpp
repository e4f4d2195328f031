// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds centred on a point, on the 1000 x 500 raster with the centre at
// (0, 0) and a latitude span of 60 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "ZelMapping.h"

using namespace quorin;

namespace {

TMapping Azimuthal(std::uint8_t kind, float centreLat = 0, float rotation = 0)
{
    TMapping m;
    m.SetKind(kind);
    m.SetHeight(500);
    m.SetWidth(1000);
    m.SetCentreLon(0);
    m.SetCentreLat(centreLat);
    m.SetLatSpan(60);
    m.Rotation = rotation;
    return m;
}

struct ForwardCase {
    std::uint8_t kind;
    float lon, lat;
    bool result;
    std::int32_t x, y;
};

constexpr std::int32_t AsPassed = -99999; // the caller's own value stays

TEST(AzimuthalForward, PointsAndLimits)
{
    const ForwardCase cases[] = {
        {pkOrthographic, 0, 0, true, 500, 250},
        {pkOrthographic, 30, 0, true, 750, 250},
        {pkOrthographic, 0, 30, true, 500, 0},
        {pkOrthographic, 80, 0, false, AsPassed, AsPassed},    // about 8906 km, beyond 6300
        {pkAzimuthalEquidistant, 30, 0, true, 893, 250},
        {pkAzimuthalEquidistant, 0, 0, true, 500, 250},
        {pkAzimuthalEquidistant, 120, 0, false, AsPassed, AsPassed}, // beyond 12000 km
        {pkGnomonic, 0, 0, false, 500, 250},       // the centre: written but no result
        {pkGnomonic, 45, 0, true, 1000, 250},
        {pkGnomonic, 120, 0, false, AsPassed, AsPassed},       // far hemisphere, beyond 12000 km
        {pkGreatCircle, 0, 10, true, 500, 167},
        {pkGreatCircle, 0, -10, true, 500, 333},
        {pkGreatCircle, 10, 0, true, 583, 250},    // east is to the right
        {pkGreatCircle, 180, 0, true, 500 - 1500, 250}, // no limit: the antipode
        {pkLinearisedOrthographic, 0, 0, true, 500, 250},
        {pkLinearisedOrthographic, 30, 0, true, 762, 250}, // 0.5 * pi/6 of the width
        {pkLinearisedOrthographic, 0, 65, false, AsPassed, AsPassed},        // axis angle beyond 60
    };
    for (const auto& c : cases) {
        TMapping m = Azimuthal(c.kind);
        std::int32_t x = AsPassed, y = AsPassed;
        EXPECT_EQ(m.GeoToPixel(c.lon, c.lat, x, y), c.result) << int(c.kind) << " " << c.lon << "," << c.lat;
        EXPECT_EQ(x, c.x) << int(c.kind) << " " << c.lon << "," << c.lat;
        EXPECT_EQ(y, c.y) << int(c.kind) << " " << c.lon << "," << c.lat;
    }
}

// The rotation turns the drawn plane only; the inverse does not undo it.
TEST(AzimuthalForward, RotationTurnsThePlane)
{
    TMapping m = Azimuthal(pkOrthographic, 0, 90);
    std::int32_t x, y;
    ASSERT_TRUE(m.GeoToPixel(30, 0, x, y));
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 500);
    float lon, lat;
    ASSERT_TRUE(m.PixelToGeo(500, 500, lon, lat));
    EXPECT_NEAR(lon, 0, 1e-4);
    EXPECT_NEAR(lat, -30, 1e-3);
}

struct InverseCase {
    std::uint8_t kind;
    float centreLat;
    std::int32_t x, y;
    bool result;
    float lon, lat;
};

TEST(AzimuthalInverse, PixelsToPoints)
{
    const InverseCase cases[] = {
        {pkOrthographic, 0, 500, 250, true, 0, 0},         // the centre
        {pkOrthographic, 0, 1100, 250, false, 0, 0},       // outside the disc: s = 1.2
        {pkOrthographic, 0, 750, 250, true, 30, 0},
        {pkAzimuthalEquidistant, 0, 893, 250, true, 30.0f, 0},
        {pkAzimuthalEquidistant, 90, 500, 400, true, 0, 90 - 150 / 750.0f * 180 / std::numbers::pi_v<float>},
        {pkAzimuthalEquidistant, -90, 500, 100, true, 0, -90 + 150 / 750.0f * 180 / std::numbers::pi_v<float>},
        {pkGnomonic, 0, 1000, 250, true, 45, 0},
        {pkGreatCircle, 0, 500, 167, true, 0, 9.98f},
        {pkGreatCircle, 0, 583, 250, true, 9.98f, 0},
        {pkGreatCircle, 0, 500 + 3001, 250, false, 0, 0},  // an arc of more than a full turn
        {pkLinearisedOrthographic, 0, 500, 250, false, 0, 0}, // no inverse
    };
    for (const auto& c : cases) {
        TMapping m = Azimuthal(c.kind, c.centreLat);
        float lon = 99, lat = 99;
        EXPECT_EQ(m.PixelToGeo(c.x, c.y, lon, lat), c.result) << int(c.kind) << " " << c.x << "," << c.y;
        if (c.result) {
            EXPECT_NEAR(lon, c.lon, 0.1) << int(c.kind) << " " << c.x << "," << c.y;
            EXPECT_NEAR(lat, c.lat, 0.1) << int(c.kind) << " " << c.x << "," << c.y;
        } else {
            EXPECT_EQ(lon, 99);
            EXPECT_EQ(lat, 99);
        }
    }
}

// Forward then inverse returns the point within a pixel, for the kinds with
// an inverse and a few centres.
TEST(AzimuthalInverse, RoundTripsWithinAPixel)
{
    for (std::uint8_t kind : {pkAzimuthalEquidistant, pkAzimuthalEquidistantWide, pkOrthographic, pkGnomonic, pkGreatCircle})
        for (float centreLat : {0.0f, 35.0f, -60.0f}) {
            TMapping m = Azimuthal(kind, centreLat);
            for (float dLon = -40; dLon <= 40; dLon += 10)
                for (float dLat = -40; dLat <= 40; dLat += 10) {
                    const float lat = centreLat + dLat;
                    if (std::fabs(lat) > 89)
                        continue;
                    float x, y;
                    if (!m.GeoToPixelF(dLon, lat, x, y))
                        continue;
                    float lon2, lat2;
                    ASSERT_TRUE(m.PixelToGeo(std::lround(x), std::lround(y), lon2, lat2)) << int(kind);
                    std::int32_t bx, by;
                    ASSERT_TRUE(m.GeoToPixel(lon2, lat2, bx, by));
                    EXPECT_LE(std::abs(bx - std::lround(x)), 1) << int(kind) << " " << dLon << "," << lat;
                    EXPECT_LE(std::abs(by - std::lround(y)), 1) << int(kind) << " " << dLon << "," << lat;
                }
        }
}

} // namespace
