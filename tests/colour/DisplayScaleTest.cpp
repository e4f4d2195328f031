// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BitmapPng.h"
#include "BuiltColourScale.h"
#include "CptPalette.h"
#include "DisplayScale.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace quorin;

namespace {

// Turns a table entry into the type that bitmaps return for a pixel, so entries and drawn pixels
// compare directly.
TColor AsColor(TColourEntry e)
{
    return RGBColour(e.Red, e.Green, e.Blue);
}

// Builds a new scale on each call, so no case inherits a range or colours from the one before.
std::unique_ptr<TDisplayScale> Scale(bool logarithmic, float min, float max)
{
    auto scale = std::make_unique<TDisplayScale>();
    scale->Build(logarithmic, min, max);
    return scale;
}

// The ramp index of a fraction of the range, from the ramp's exact ends.
std::size_t RampIndexAt(long double fraction)
{
    const long double hi = 64986.1875L; // the index of 60 mg/m3, unrounded
    // Rounds to the nearest entry. Half of the range gives 32493.09 and so entry 32493, the cyan
    // that the midpoint cases expect.
    return std::size_t(std::nearbyint(fraction * hi));
}

} // namespace

// Both scales must share one set of ramp colours: a change to the chlorophyll table that is not
// matched here fails at the first differing entry.
TEST(DisplayScale, RampIsTheChlorophyllRamp)
{
    const auto scale = Scale(false, 0, 1);
    for (int i = 0; i < TDisplayScale::RampSize; ++i)
        ASSERT_EQ(AsColor(scale->Ramp()[std::size_t(i)]), AsColor(BuiltColourScale().ColourTable[std::size_t(i)])) << i;
}

// Values off the range fall into two groups. Those with a place on the axis but beyond its ends
// become grey; those without one become black. That is why 0 on a logarithmic scale is black and
// not grey, while 0.0099 is grey.
TEST(DisplayScale, ValuesAlongLinearAndLogarithmicRanges)
{
    const TColor low = RGBColour(255, 51, 85), high = RGBColour(255, 85, 51), cyan = RGBColour(51, 255, 255);
    const TColor grey = RGBColour(24, 24, 24), black = 0;
    // The temporary scale lives until the whole expression is done, and by then the colour has
    // been copied out of its ramp.
    const auto ramp = [](long double fraction) { return AsColor(Scale(false, 0, 1)->Ramp()[RampIndexAt(fraction)]); };
    struct Case {
        const char* name;
        bool logarithmic;
        float min, max, value;
        TColor colour;
    };
    // On a logarithmic range the position is the share of decades covered. From 0.01 to 100 there
    // are four: 1 lies two decades up, in the middle, and 50 lies log10(5000) = 3.70 decades up, a
    // fraction of 0.925.
    const Case cases[] = {
        {"linear low end", false, 0, 100, 0, low},
        {"linear high end", false, 0, 100, 100, high},
        {"linear midpoint", false, 0, 100, 50, cyan},
        {"linear quarter", false, 0, 100, 25, ramp(0.25L)},
        {"linear below", false, 0, 100, -0.01f, grey},
        {"linear above", false, 0, 100, 100.01f, grey},
        {"linear NaN", false, 0, 100, std::nanf(""), black},
        {"linear through zero", false, -1, 1, 0, cyan},
        {"linear negative low end", false, -1, 1, -1, low},
        {"log low end", true, 0.01f, 100, 0.01f, low},
        {"log high end", true, 0.01f, 100, 100, high},
        {"log midpoint is the geometric mean", true, 0.01f, 100, 1, cyan},
        {"log at the linear midpoint", true, 0.01f, 100, 50, ramp(std::log10(5000.0L) / 4)},
        {"log below", true, 0.01f, 100, 0.0099f, grey},
        {"log above", true, 0.01f, 100, 101, grey},
        {"log zero", true, 0.01f, 100, 0, black},
        {"log negative", true, 0.01f, 100, -5, black},
        {"log NaN", true, 0.01f, 100, std::nanf(""), black},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsColor(Scale(c.logarithmic, c.min, c.max)->ValueToColour(c.value)), c.colour) << c.name;
}

// Ticks are multiples of a round step that fall inside the range, both ends included. From -2 to
// 45 a step of ten gives 0 to 40. On a logarithmic range the multiples get denser as it gets
// shorter: decades alone, then 1 and 3, then 1, 2 and 5. From 2 to 4 these would leave just one
// tick, so even steps of 0.5 are used.
TEST(DisplayScale, TicksAreRoundNumbersInsideTheRange)
{
    struct Case {
        const char* name;
        bool logarithmic;
        float min, max;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {"linear, steps of ten", false, -2, 45, {0, 10, 20, 30, 40}},
        {"linear, fifths", false, 0, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
        {"log, decades over four decades", true, 0.01f, 100, {0.01, 0.1, 1, 10, 100}},
        {"log, one and three", true, 0.01f, 5, {0.01, 0.03, 0.1, 0.3, 1, 3}},
        {"log, one two five", true, 0.1f, 20, {0.1, 0.2, 0.5, 1, 2, 5, 10, 20}},
        {"log, one two five in less than a decade", true, 1, 5, {1, 2, 5}},
        {"log, too short for round multiples", true, 2, 4, {2, 2.5, 3, 3.5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> ticks = Scale(c.logarithmic, c.min, c.max)->TickValues();
        ASSERT_EQ(ticks.size(), c.ticks.size());
        // The tolerance is relative for ticks above 1 and a flat 1e-9 below, so a tick at 0 can
        // still be compared.
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * std::max(1.0, std::fabs(c.ticks[i]))) << i;
    }
}

TEST(DisplayScale, LegendSitsInTheChlorophyllLegendsFrame)
{
    // The bar is 500 columns wide and centred, so it starts at (800 - 500) / 2 = 150.
    const int w = 800, h = 200, left = 150;
    TBitmap chlorophyll, display, bare;
    for (TBitmap* b : {&chlorophyll, &display, &bare})
        b->SetSize(w, h);
    BuiltColourScale().DrawColourScale(chlorophyll);
    const auto scale = Scale(false, -2, 45);
    scale->DrawLegend(display, "deg C");
    // The same scale is drawn again with another units text, so pixels that differ between the two
    // bitmaps come from that text.
    scale->DrawLegend(bare, "");

    // The points lie in pairs just inside and just outside the frame, plus one directly above the
    // bar. They are compared with the chlorophyll legend itself, so the two frames must stay in
    // step.
    for (const auto& [x, y] : {std::pair{left - 13, h - 113}, std::pair{left + 512, h - 28}, std::pair{left - 14, h - 113},
                               std::pair{left + 513, h - 28}, std::pair{left, h - 105}, std::pair{left, h - 27}})
        EXPECT_EQ(display.Pixel(x, y), chlorophyll.Pixel(x, y)) << x << "," << y;
    // The bar runs over the whole ramp: no grey tail at its right end.
    EXPECT_EQ(display.Pixel(left, h - 80), RGBColour(255, 51, 85));
    EXPECT_EQ(display.Pixel(left + 499, h - 80), RGBColour(255, 85, 51));
    // Columns are spread over 64986 entries here, not over 65535 as in the chlorophyll legend, so
    // column 499 reaches the end of the ramp. Column 249 shows entry 249 * 64986 / 499, cut to
    // 32427.
    EXPECT_EQ(display.Pixel(left + 249, h - 104), AsColor(scale->Ramp()[std::size_t(249 * 64986 / 499)]));
    // Ticks at 0, 10, ... 40 of -2..45.
    for (const double v : {0.0, 10.0, 20.0, 30.0, 40.0}) {
        // The tick must stand on the column that shows its value's colour, so it goes through the
        // ramp index. For 0 the fraction is 2 / 47, the index 2765 and the column 2765 * 499 /
        // 64986 = 21.
        const int x = left + int(RampIndexAt((v + 2) / 47) * 499 / 64986);
        EXPECT_EQ(display.Pixel(x, h - 62), clWhite) << v;
    }
    // The units take a line of their own under the tick labels.
    int differing = 0;
    // Looks at the rows below the ticks and above the frame's lower edge. Asking for more than ten
    // differing pixels shows that text is there without tying the test to the shapes of a font.
    for (int y = h - 45; y < h - 27; ++y)
        for (int x = left; x < left + 500; ++x)
            differing += display.Pixel(x, y) != bare.Pixel(x, y);
    EXPECT_GT(differing, 10);
    ASSERT_TRUE(SaveBitmapPng(display, TestOutputPath("display-legend-800x200.png")));
}

// Unlike a scale made with Build, a chosen one does not turn values outside its range grey. The
// hue ramp holds its end colours there, even for 0 on a logarithmic range; a table uses its B and
// F colours, or its end colours without them. Missing values take N, or black.
TEST(DisplayScale, AChosenScaleColoursValuesOutsideItsRangeAndMissingOnes)
{
    const TColor low = RGBColour(255, 51, 85), high = RGBColour(255, 85, 51), black = 0;
    const TColor red = RGBColour(255, 0, 0), blue = RGBColour(0, 0, 255);
    const TColor b = RGBColour(1, 2, 3), f = RGBColour(4, 5, 6), n = RGBColour(7, 8, 9);
    const float nan = std::nanf("");
    // Each slice has the same colour at both ends, so a value inside it gives an exact colour
    // whatever its position, and the result shows plainly which slice was used.
    const TCptPalette halves = ParseCptPalette("0 255 0 0 5 255 0 0\n5 0 0 255 10 0 0 255\nB 1 2 3\nF 4 5 6\nN 7 8 9\n", "h.cpt");
    const TCptPalette plain = ParseCptPalette("0 255 0 0 5 255 0 0\n5 0 0 255 10 0 0 255\n", "p.cpt");
    // Red over the table's first decade, blue over the second.
    const TCptPalette decades = ParseCptPalette("1 255/0/0 10 255/0/0\n10 0/0/255 100 0/0/255\n", "d.cpt");
    struct Case {
        const char* name;
        TResolvedScale scale;
        float value;
        TColor colour;
    };
    const auto hue = [](bool logarithmic, float min, float max) {
        return TResolvedScale{false, logarithmic, min, max, nullptr, false};
    };
    // Stores the address of the palette, not a copy. The palettes are therefore named objects
    // declared ahead of the cases; a temporary passed here would be gone before the scale is
    // built.
    const auto table = [](const TCptPalette& palette, bool logarithmic, float min, float max, bool stretched) {
        return TResolvedScale{false, logarithmic, min, max, &palette, stretched};
    };
    // Stretching lays the table's own range over the new one. With 0..10 over 100..200, 120 falls
    // at 2 in the table and 180 at 8. On a logarithmic scale the shares are of decades: the
    // table's 1..100 laid over 10..10000 changes colour after 1.5 of three decades, near 316, so
    // 50 is red and 1000 is blue.
    const std::vector<Case> cases = {
        {"hue ramp: below is its low end", hue(true, 1, 100), 0.5f, low},
        {"hue ramp: 0 on a logarithmic scale is below", hue(true, 1, 100), 0, low},
        {"hue ramp: a negative value is below", hue(false, 1, 100), -3, low},
        {"hue ramp: above is its high end", hue(true, 1, 100), 200, high},
        {"hue ramp: missing stays black", hue(true, 1, 100), nan, black},
        {"hue ramp: the range's low end", hue(false, 1, 100), 1, low},
        {"hue ramp: the range's high end", hue(false, 1, 100), 100, high},
        {"table: a value of its first slice", table(halves, false, 0, 10, false), 2, red},
        {"table: a value of its second slice", table(halves, false, 0, 10, false), 8, blue},
        {"table: B below", table(halves, false, 0, 10, false), -1, b},
        {"table: F above", table(halves, false, 0, 10, false), 11, f},
        {"table: N for missing", table(halves, false, 0, 10, false), nan, n},
        {"table without B: its first colour below", table(plain, false, 0, 10, false), -1, red},
        {"table without F: its last colour above", table(plain, false, 0, 10, false), 11, blue},
        {"table without N: missing black", table(plain, false, 0, 10, false), nan, black},
        {"stretched table: first slice", table(halves, false, 100, 200, true), 120, red},
        {"stretched table: second slice", table(halves, false, 100, 200, true), 180, blue},
        {"stretched table: B below the new range", table(halves, false, 100, 200, true), 99, b},
        {"log table: its values are data values", table(decades, true, 1, 100, false), 5, red},
        {"log table: second decade", table(decades, true, 1, 100, false), 50, blue},
        {"log stretch keeps each decade's share: first", table(decades, true, 10, 10000, true), 50, red},
        {"log stretch keeps each decade's share: second", table(decades, true, 10, 10000, true), 1000, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDisplayScale scale;
        scale.BuildChosen(c.scale);
        EXPECT_EQ(AsColor(scale.ValueToColour(c.value)), c.colour);
    }
}

// The same object is built twice, so whatever the chosen scale left behind must be replaced. A
// palette kept by mistake would make 0 pure red, and end colours kept by mistake would colour 11
// instead of leaving it grey.
TEST(DisplayScale, TheProductsOwnScaleFollowsAChosenOne)
{
    const TCptPalette palette = ParseCptPalette("0 255 0 0 10 255 0 0\n", "p.cpt");
    TDisplayScale scale;
    scale.BuildChosen(TResolvedScale{false, false, 0, 10, &palette, false});
    scale.Build(false, 0, 10);
    EXPECT_EQ(AsColor(scale.ValueToColour(0)), RGBColour(255, 51, 85)) << "the hue ramp again";
    EXPECT_EQ(AsColor(scale.ValueToColour(11)), RGBColour(24, 24, 24)) << "the out-of-range grey again";
    EXPECT_EQ(AsColor(scale.ValueToColour(std::nanf(""))), TColor(0));
}
