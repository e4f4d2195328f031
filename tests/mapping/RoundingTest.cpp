// SPDX-License-Identifier: GPL-3.0-or-later
// Rounding to the nearest integer, halves to even, on both sides of zero, and
// the pixels it gives for vertices above and left of the raster.
#include <gtest/gtest.h>

#include "Rounding.h"
#include "ZelMapping.h"

using namespace quorin;

namespace {

TEST(Rounding, NearestWithHalvesToEvenOnBothSidesOfZero)
{
    const struct {
        long double value, rounded;
    } cases[] = {
        {-1.7L, -2},   {-120.6L, -121}, {-120.4L, -120}, {-0.4L, 0},       {-0.5L, 0},  {-1.5L, -2},
        {-2.5L, -2},   {-3.5L, -4},     {-1e6L - 0.75L, -1e6L - 1},        {1.7L, 2},   {120.6L, 121},
        {0.5L, 0},     {1.5L, 2},       {2.5L, 2},  {2147483646.5L, 2147483646}, {-2147483647.5L, -2147483648.0L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.value));
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
        EXPECT_EQ(RoundHalfEven(static_cast<double>(c.value)), static_cast<double>(c.rounded));
        EXPECT_EQ(ToInt32(RoundHalfEven(c.value)), static_cast<std::int32_t>(c.rounded));
    }
}

// Kind 1 on a 360 x 180 raster puts latitude 90 - y on row y, so latitudes
// beyond the pole land above the raster; the zoomed view of 60 by 30 degrees
// about 0, 0 on the same raster (6 pixels a degree) puts longitudes west of
// 30 W left of it.
TEST(Rounding, PixelsAboveAndLeftOfTheRaster)
{
    TMapping global;
    global.SetKind(pkCylEquidistantFull);
    global.SetHeight(180);
    global.SetWidth(360);
    TMapping zoomed;
    zoomed.SetKind(pkCylEquidistantZoomed);
    zoomed.SetHeight(180);
    zoomed.SetWidth(360);
    zoomed.SetLonSpan(60);
    zoomed.SetLatSpan(30);
    const struct {
        const char* name;
        TMapping* mapping;
        float lon, lat;
        std::int32_t x, y;
    } cases[] = {
        {"row -1.7", &global, 0.5f, 91.7f, 180, -2},        {"row -120.6", &global, 0.5f, 210.6f, 180, -121},
        {"row -0.4", &global, 0.5f, 90.4f, 180, 0},         {"row 1.7", &global, 0.5f, 88.3f, 180, 2},
        {"column -1.7", &zoomed, -30.283333f, 0, -2, 90},   {"column -120.6", &zoomed, -50.1f, 0, -121, 90},
        {"column -0.5", &zoomed, -30.083333f, 0, 0, 90},    {"row -1.7", &zoomed, 0, 15.283333f, 180, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t x = 0, y = 0;
        c.mapping->GeoToPixel(c.lon, c.lat, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

} // namespace
