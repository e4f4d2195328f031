// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "LocaleGuard.h"
#include "PointerReadout.h"
#include "ProductModel.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <regex>

using namespace quorin;

namespace {
// Tests the text shown for the pixel under the pointer, which is worked back from the pixel's
// colour. The colour gives a hue, HueToValue bisects the ramp for that hue, and the value found is
// formatted with its name and units. The helpers paint a known colour and read it back, so the
// colour table and the readout are checked against each other.
const TColourScale& Scale() { return BuiltColourScale(); }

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

// The ramp runs down from hue 350 at index 0 to hue 10 at index 64986. Hues in the gap around red
// take the nearer end, so 359.9 gives the lowest value and 0.0 the highest, although both are
// nearly the same red.
TEST(HueToValue, RampEndsAndHuesBeyondThem)
{
    const TColourScale& s = Scale();
    for (const float hue : {350.0f, 355.0f, 359.9f})
        EXPECT_EQ(HueToValue(s, hue), s.ValueTable[0]) << hue;
    for (const float hue : {10.0f, 5.0f, 0.0f})
        EXPECT_EQ(HueToValue(s, hue), s.ValueTable[64986]) << hue;
}

TEST(HueToValue, LandsWithinTheBisectionsResolution)
{
    const TColourScale& s = Scale();
    // Compared in log10, where one index is worth ScaleSlope everywhere on the ramp, so one
    // tolerance serves small and large values alike.
    for (const int k : {1000, 17200, 32493, 51601, 64000}) {
        const float value = HueToValue(s, s.HueTable[std::size_t(k)]);
        // Nine probes leave an interval of about 127 indices.
        EXPECT_NEAR(std::log10(value), std::log10(s.ValueTable[std::size_t(k)]), 128 * s.ScaleSlope) << k;
    }
}

TEST(ConcentrationText, RampPixelsShowTheirConcentration)
{
    EXPECT_EQ(TextOver(RGBColour(255, 51, 85)), "  Chlorophyll concentration 0.010 mg/cu.m");
    EXPECT_EQ(TextOver(RGBColour(255, 85, 51)), "  Chlorophyll concentration 60 mg/cu.m");
}

TEST(ConcentrationText, DecimalsFollowTheSize)
{
    // The indices lie one decade apart, about 17200 steps, at roughly 0.03, 0.3, 3 and 30. The
    // patterns leave digits open because the bisection is inexact, but regex_match needs the whole
    // text, so a decimal too many fails.
    struct Case { int index; const char* pattern; };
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
    // Equal red, green and blue have no hue, so there is no place on the ramp to look up.
    for (const TColor c : {clGray, RGBColour(32, 32, 32), clWhite, clBlack, RGBColour(24, 24, 24)})
        EXPECT_EQ(TextOver(c), "") << c;
}

TEST(ConcentrationText, OutsideTheRasterShowsNothing)
{
    TBitmap b;
    b.SetSize(2, 2);
    // A ramp colour in the corner, so a coordinate clamped into the raster would show a value
    // instead of nothing.
    b.SetPixel(0, 0, RGBColour(255, 51, 85));
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, 2}, std::pair{0, -1}})
        EXPECT_EQ(ConcentrationText(b, Scale(), x, y), "");
}

TEST(ConcentrationText, UsesTheUsersDecimalSeparator)
{
    // Named so that it lives until the test ends; a temporary would be gone before the text is
    // made.
    LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TextOver(RGBColour(255, 51, 85)), "  Chlorophyll concentration 0,010 mg/cu.m");
}

TEST(PositionText, HasTwoBlanksOnEachSide)
{
    EXPECT_EQ(PositionText(-89, -179), "  Lat: 89.00°S  Lon: 179.00°W  ");
}

// The colour panel names the product's own variable and units; only
// chlorophyll keeps its concentration text. A value's colour reads back as
// that value within the bisection's resolution of the ramp.
TEST(ColourValueText, NamesTheProductsVariableAndUnits)
{
    struct Row {
        const char* name;
        TValueScale scale;
        const char* variable;
        const char* units;
        float min, max, value;
        const char* prefix, *suffix;
    };
    const Row rows[] = {
        {"chlorophyll", TValueScale::Chlorophyll, "chlor_a", "mg m^-3", 0.01f, 60, 1.0f, "  Chlorophyll concentration ", " mg/cu.m"},
        {"linear", TValueScale::Linear, "sst", "degree_C", -2, 45, 21.5f, "  sst ", " degree_C"},
        {"logarithmic", TValueScale::Logarithmic, "Kd_490", "m^-1", 0.01f, 5, 0.2f, "  Kd_490 ", " m^-1"},
        {"no units", TValueScale::Linear, "par", "", 0, 130, 40, "  par ", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TProductModel model;
        model.Variable = row.variable;
        model.Units = row.units;
        model.Scale = row.scale;
        TDisplayScale display;
        // For chlorophyll this display scale is only passed along: the colour comes from Scale()
        // instead.
        display.Build(row.scale == TValueScale::Logarithmic, row.min, row.max);
        const TColourEntry colour = row.scale == TValueScale::Chlorophyll ? Scale().ValueToColour(row.value)
                                                                           : display.ValueToColour(row.value);
        const std::string text = ColourValueText(colour.Red, colour.Green, colour.Blue, {Scale(), display, &model});
        ASSERT_EQ(text.rfind(row.prefix, 0), 0u) << text;
        // Without this, a text shorter than the suffix would make the unsigned subtraction below
        // wrap round.
        ASSERT_GE(text.size(), std::strlen(row.prefix) + std::strlen(row.suffix)) << text;
        EXPECT_EQ(text.substr(text.size() - std::strlen(row.suffix)), row.suffix) << text;
        const double shown = std::stod(text.substr(std::strlen(row.prefix)));
        // 128 of the ramp's 64986 steps, and the three digits shown.
        const double step = row.scale == TValueScale::Linear ? (row.max - row.min) / 64986.0 * 128
                                                             : row.value * (std::pow(row.max / row.min, 128 / 64986.0) - 1);
        // For sst the step is 47 / 64986 * 128, about 0.093, and rounding adds 21.5 * 0.005, about
        // 0.108, so 21.5 may read up to 0.2 off.
        EXPECT_NEAR(shown, row.value, step + row.value * 0.005) << text;
        EXPECT_EQ(ColourValueText(24, 24, 24, {Scale(), display, &model}), "") << "out of range grey";
    }
}
