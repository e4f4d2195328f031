// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "ColourScale.h"
#include "LocaleGuard.h"
#include "PointerReadout.h"

#include <gtest/gtest.h>
#include <memory>
#include <regex>

using namespace quorin;

namespace {
const TColourScale& Scale() { return BuiltColourScale(); }

// Paints the one pixel that is read, so the text depends on that colour alone.
std::string TextOver(TColor colour)
{
    TBitmap b;
    b.SetSize(2, 2);
    b.SetPixel(1, 1, colour);
    return ConcentrationText(b, Scale(), 1, 1);
}

TColor ColourOfIndex(int k)
{
    const TColourEntry& e = Scale().ColourTable[std::size_t(k)];
    return RGBColour(e.Red, e.Green, e.Blue);
}
} // namespace

TEST(HueToValue, RampEndsAndHuesBeyondThem)
{
    const TColourScale& s = Scale();
    // The ramp runs down from hue 350 at index 0 to hue 10 at index 64986. Hues in the gap around
    // red take the nearer end's table entry itself, hence the exact comparison.
    for (const float hue : {350.0f, 355.0f, 359.9f})
        EXPECT_EQ(HueToValue(s, hue), s.ValueTable[0]) << hue;
    for (const float hue : {10.0f, 5.0f, 0.0f})
        EXPECT_EQ(HueToValue(s, hue), s.ValueTable[64986]) << hue;
}

TEST(HueToValue, LandsWithinTheBisectionsResolution)
{
    const TColourScale& s = Scale();
    for (const int k : {1000, 17200, 32493, 51601, 64000}) {
        // Feeds a table hue back in and expects the value of the same index. The error is measured
        // in log10 because the scale is logarithmic, with ScaleSlope as the step per index.
        const float value = HueToValue(s, s.HueTable[std::size_t(k)]);
        // Nine probes leave an interval of about 127 indices.
        EXPECT_NEAR(std::log10(value), std::log10(s.ValueTable[std::size_t(k)]), 128 * s.ScaleSlope) << k;
    }
}

TEST(ConcentrationText, RampPixelsShowTheirConcentration)
{
    // These are the ramp's ends: 51 and 85 differ by 34 in a span of 204, which puts the hue 10
    // degrees to either side of red, at 350 and at 10.
    EXPECT_EQ(TextOver(RGBColour(255, 51, 85)), "  Chlorophyll concentration 0.010 mg/cu.m");
    EXPECT_EQ(TextOver(RGBColour(255, 85, 51)), "  Chlorophyll concentration 60 mg/cu.m");
}

TEST(ConcentrationText, DecimalsFollowTheSize)
{
    struct Case { int index; const char* pattern; };
    // The indices lie about 17200 apart, one power of ten each, so every number format is met
    // once.
    const Case cases[] = {
        {8206, R"(  Chlorophyll concentration 0\.0\d\d mg/cu\.m)"},
        {25407, R"(  Chlorophyll concentration 0\.\d\d mg/cu\.m)"},
        {42607, R"(  Chlorophyll concentration \d\.\d mg/cu\.m)"},
        {59808, R"(  Chlorophyll concentration \d\d mg/cu\.m)"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(std::regex_match(TextOver(ColourOfIndex(c.index)), std::regex(c.pattern))) << TextOver(ColourOfIndex(c.index));
}

TEST(ConcentrationText, GreyWhiteAndBlackShowNothing)
{
    // Equal channels have no hue, so there is no place on the ramp to read.
    for (const TColor c : {clGray, RGBColour(32, 32, 32), clWhite, clBlack, RGBColour(24, 24, 24)})
        EXPECT_EQ(TextOver(c), "") << c;
}

TEST(ConcentrationText, OutsideTheRasterShowsNothing)
{
    TBitmap b;
    b.SetSize(2, 2);
    // The corner has a ramp colour, so a coordinate of -1 wrongly clamped to 0 would produce text.
    b.SetPixel(0, 0, RGBColour(255, 51, 85));
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, 2}, std::pair{0, -1}})
        EXPECT_EQ(ConcentrationText(b, Scale(), x, y), "");
}

TEST(ConcentrationText, UsesTheUsersDecimalSeparator)
{
    LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TextOver(RGBColour(255, 51, 85)), "  Chlorophyll concentration 0,010 mg/cu.m");
}

TEST(PositionText, HasTwoBlanksOnEachSide)
{
    EXPECT_EQ(PositionText(-89, -179), "  Lat: 89.00°S  Lon: 179.00°W  ");
}
