// SPDX-License-Identifier: GPL-3.0-or-later
#include "RGBstuff.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorin;

// Checks the two colour conversions against worked values, with hue in degrees and saturation from
// 0 to 1. Value shares the scale of the channels: up to 1 in the HSVtoRGB cases, up to 255 in
// those of RGBtoHSV.
TEST(HSVtoRGB, ConvertsTheRampEndsAndSectors)
{
    struct Case { float h, s, v, r, g, b; };
    // Hue 350 is 10 degrees from red: the least channel is 1 - 0.8 = 0.2, and blue is 0.2 + 0.8 *
    // 10 / 60 = 0.333.
    const Case cases[] = {
        {350, 0.8f, 1, 1, 0.2f, 0.333f},
        {10, 0.8f, 1, 1, 0.333f, 0.2f},
        {360, 0.8f, 1, 1, 0.2f, 0.2f},
        {0, 0.8f, 1, 1, 0.2f, 0.2f},
        {180, 0.8f, 1, 0.2f, 1, 1},
        {120, 1, 0.5f, 0, 0.5f, 0},
        {240, 1, 1, 0, 0, 1},
        {77, 0, 0.7f, 0.7f, 0.7f, 0.7f},
    };
    for (const Case& c : cases) {
        float r = -1, g = -1, b = -1;
        HSVtoRGB(r, g, b, c.h, c.s, c.v);
        EXPECT_NEAR(r, c.r, 5e-4) << c.h;
        EXPECT_NEAR(g, c.g, 5e-4) << c.h;
        EXPECT_NEAR(b, c.b, 5e-4) << c.h;
    }
}

TEST(HSVtoRGB, HuesOutsideTheSectorsLeaveTheOutputs)
{
    // 360 still converts, as red; these hues must leave the caller's values alone.
    for (const float h : {361.0f, 420.0f, -60.0f, -200.0f, std::nanf(""), INFINITY}) {
        float r = 7, g = 8, b = 9;
        HSVtoRGB(r, g, b, h, 0.5f, 1);
        EXPECT_EQ(r, 7) << h;
        EXPECT_EQ(g, 8) << h;
        EXPECT_EQ(b, 9) << h;
    }
}

TEST(RGBtoHSV, GivesHueSaturationAndValue)
{
    struct Case { float r, g, b, h, s, v; };
    // Greys have no hue and black would divide by 0; both expect hue and saturation 0.
    const Case cases[] = {
        {255, 51, 85, 350, 0.8f, 255},
        {255, 85, 51, 10, 0.8f, 255},
        {51, 255, 255, 180, 0.8f, 255},
        {24, 24, 24, 0, 0, 24},
        {0, 0, 0, 0, 0, 0},
        {0, 0, 200, 240, 1, 200},
        {10, 200, 10, 120, 0.95f, 200},
    };
    for (const Case& c : cases) {
        float h = -1, s = -1, v = -1;
        RGBtoHSV(h, s, v, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.h, 1e-4) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_EQ(v, c.v);
    }
}
