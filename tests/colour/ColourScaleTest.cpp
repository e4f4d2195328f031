// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "BitmapPng.h"
#include "ColourScale.h"
#include "LocaleGuard.h"
#include "TestOutput.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace quorin;

namespace {
const TColourScale& Built() { return BuiltColourScale(); }

struct Rgb { int r, g, b; };
// Checks the channels one by one without stopping, so a failure shows each channel that is off,
// under the caller's label.
void ExpectColour(const TColourEntry& e, Rgb c, const char* what)
{
    EXPECT_EQ(e.Red, c.r) << what;
    EXPECT_EQ(e.Green, c.g) << what;
    EXPECT_EQ(e.Blue, c.b) << what;
}
} // namespace

TEST(ColourScale, ConstantsOfTheScale)
{
    const TColourScale& s = Built();
    // Index i stands for the value 10^(i * slope - 2), so a slope that is off by one bit shifts
    // the boundaries between indices. Comparing the bit pattern allows no tolerance at all.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.ScaleSlope), 0x3873D8F1u);
    EXPECT_EQ(s.ScaleIntercept, -2.0f);
    EXPECT_EQ(s.IndexLo, 0);
    // The last index with a ramp colour. The table goes on to 65535, which leaves 549 entries
    // beyond the ramp.
    EXPECT_EQ(s.IndexHi, 64986);
}

// The hue runs down from 350 to 10 degrees and passes 180 at index 32493, half of 64986. The
// colours agree: 255, 51, 85 has red on top and blue 34 above green over a spread of 204, so its
// hue is 360 - 60 * 34 / 204 = 350.
TEST(ColourScale, ColoursOfTheRampAndBeyond)
{
    const TColourScale& s = Built();
    ExpectColour(s.ColourTable[0], {255, 51, 85}, "index 0");
    ExpectColour(s.ColourTable[32493], {51, 255, 255}, "index 32493");
    ExpectColour(s.ColourTable[64986], {255, 85, 51}, "index 64986");
    for (int i = 64987; i < 65536; ++i)
        ExpectColour(s.ColourTable[std::size_t(i)], {24, 24, 24}, "beyond the ramp");
    EXPECT_EQ(s.HueTable[65535], 0.0f);
    EXPECT_NEAR(s.HueTable[0], 350, 1e-4);
    EXPECT_NEAR(s.HueTable[32493], 180, 1e-4);
    EXPECT_NEAR(s.HueTable[64986], 10, 1e-4);
}

TEST(ColourScale, HueNeverRisesAlongTheRamp)
{
    const TColourScale& s = Built();
    // Equal neighbours pass. The assertion stops at the first rise, since one shifted stretch
    // could otherwise report thousands of failures.
    for (int i = 1; i <= s.IndexHi; ++i)
        ASSERT_LE(s.HueTable[std::size_t(i)], s.HueTable[std::size_t(i - 1)]) << i;
}

// Neighbouring entries differ by a factor of about 1.000134, which is 0.008 near 60. The tolerance
// of 5e-4 there is far smaller, so a table shifted by one entry fails.
TEST(ColourScale, ConcentrationTable)
{
    const TColourScale& s = Built();
    EXPECT_NEAR(s.ValueTable[0], 0.01, 1e-9);
    EXPECT_NEAR(s.ValueTable[64986], 59.998, 5e-4);
    EXPECT_NEAR(s.ValueTable[65535], 64.574, 5e-4);
    EXPECT_NEAR(s.ValueTable[34401], 1.0, 1e-4);
}

// The index is rounded to the nearest whole number before the range is checked. 0.0099999 lies at
// about -0.07 and still counts as 0, while 0.00999 lies at about -7.5 and is out. At the top,
// 64.58 comes to about 65535.7, rounds to 65536 and is out too.
TEST(ColourScale, ValueToIndex)
{
    const TColourScale& s = Built();
    struct Case { float value; int index; };
    const Case cases[] = {
        {0.01f, 0}, {0.0099999f, 0}, {0.00999f, -1}, {1, 34401}, {60, 64986}, {64, 65468},
        {64.57f, 65535}, {64.58f, -1}, {100, -1}, {0, -1}, {-0.0f, -1}, {-5, -1},
        {std::nanf(""), -1}, {INFINITY, -1}, {3.4e38f, -1}, {1e-38f, -1}, {61, 65110},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.ValueToIndex(c.value), c.index) << c.value;
}

TEST(ColourScale, EverythingIsOutOfScaleBeforeTheFirstBuild)
{
    // The tables are stored inside the object, 65536 entries in each, so it is made on the heap
    // and not on the stack.
    const auto fresh = std::make_unique<TColourScale>();
    for (const float v : {0.01f, 1.0f, 60.0f})
        EXPECT_EQ(fresh->ValueToIndex(v), -1);
    ExpectColour(fresh->ValueToColour(1), {0, 0, 0}, "unbuilt");
}

// There are two ways to be off the ramp. 61 has index 65110, past the ramp but within the table,
// and takes the grey stored there. 100, zero, negative values and NaN have index -1, and black is
// returned for them.
TEST(ColourScale, ValueToColour)
{
    const TColourScale& s = Built();
    ExpectColour(s.ValueToColour(0.01f), {255, 51, 85}, "0.01");
    ExpectColour(s.ValueToColour(60), {255, 85, 51}, "60");
    ExpectColour(s.ValueToColour(61), {24, 24, 24}, "61");
    for (const float v : {100.0f, 0.0f, -999.0f, std::nanf("")})
        ExpectColour(s.ValueToColour(v), {0, 0, 0}, "outside");
}

// The second Build runs over tables that are already filled, so a step that relied on zeroed
// memory or added to old entries would show as a difference.
TEST(ColourScale, BuildingTwiceGivesTheSameTables)
{
    auto again = std::make_unique<TColourScale>();
    again->Build();
    again->Build();
    EXPECT_EQ(std::memcmp(again->ColourTable.data(), Built().ColourTable.data(), sizeof again->ColourTable), 0);
    EXPECT_EQ(again->HueTable, Built().HueTable);
    EXPECT_EQ(again->ValueTable, Built().ValueTable);
}

namespace {
// Columns of one row that hold the given colour.
std::vector<int> ColumnsOf(const TBitmap& b, int row, TColor colour, int from, int to)
{
    std::vector<int> columns;
    // The end column is left out: a call with left + 513 looks as far as left + 512, the last
    // column of the frame.
    for (int x = from; x < to; ++x)
        if (b.Pixel(x, row) == colour)
            columns.push_back(x);
    return columns;
}

void DrawLegend(TBitmap& b, int w, int h)
{
    // The size must be set first, because the legend is centred across the width and placed by its
    // distance from the bottom row.
    b.SetSize(w, h);
    Built().DrawColourScale(b);
}
} // namespace

TEST(ColourLegend, BarAndTicksLandWhereTheyShould)
{
    TBitmap b;
    DrawLegend(b, 4320, 2160);
    // The bar is 500 columns wide and centred: (4320 - 500) / 2 = 1910. Rows are counted up from
    // the bottom edge, so they are written as h minus something.
    const int h = 2160, left = 1910;
    // The frame: 13 pixels beside the bar, 8 above and below it.
    EXPECT_EQ(b.Pixel(left - 13, h - 113), RGBColour(32, 32, 32));
    EXPECT_EQ(b.Pixel(left - 14, h - 113), clWhite);
    EXPECT_EQ(b.Pixel(left + 512, h - 28), RGBColour(32, 32, 32));
    EXPECT_EQ(b.Pixel(left + 513, h - 28), clWhite);
    EXPECT_EQ(b.Pixel(left, h - 27), clWhite);
    // The bar covers rows h-104 to h-65.
    EXPECT_EQ(b.Pixel(left, h - 104), RGBColour(255, 51, 85));
    EXPECT_EQ(b.Pixel(left, h - 65), RGBColour(255, 51, 85));
    EXPECT_EQ(b.Pixel(left, h - 105), RGBColour(32, 32, 32));
    // Bar column i shows table entry i * 65535 / 499, rounded down. Column 494 gives 64878, still
    // on the ramp; column 495 gives 65009, past 64986, so the last five columns are grey.
    const TColourEntry& last = Built().ColourTable[494 * 65535 / 499];
    EXPECT_EQ(b.Pixel(left + 494, h - 80), RGBColour(last.Red, last.Green, last.Blue));
    for (int i = 495; i < 500; ++i)
        EXPECT_EQ(b.Pixel(left + i, h - 80), RGBColour(24, 24, 24)) << i;
    // Tick lines run from row h-58 up to h-64.
    const std::vector<int> ticks = {0, 62, 130, 193, 261, 324, 392, 455};
    // The columns fit ticks at 0.01, 0.03, 0.1, 0.3 and so on up to 30. For example, 1 has index
    // 34401, and 34401 * 499 / 65535 = 261.9 is cut to 261.
    std::vector<int> expected;
    for (const int t : ticks)
        expected.push_back(left + t);
    EXPECT_EQ(ColumnsOf(b, h - 62, clWhite, left - 13, left + 513), expected);
    EXPECT_EQ(ColumnsOf(b, h - 64, clWhite, left - 13, left + 513), expected);
    EXPECT_TRUE(ColumnsOf(b, h - 63, clWhite, left - 13, left + 513).size() == 8);
    EXPECT_FALSE(ColumnsOf(b, h - 50, clWhite, left - 13, left + 513).empty()) << "labels under the ticks";
    ASSERT_TRUE(SaveBitmapPng(b, TestOutputPath("legend-4320x2160.png")));
}

TEST(ColourLegend, TicksAreDrawnTheSameUnderACommaLocale)
{
    TBitmap pointLocale;
    DrawLegend(pointLocale, 800, 200);
    // The first legend is finished before this guard is made, and the guard then lasts to the end
    // of the test. A tick label or position that went through the user's number format would
    // change pixels in the second legend.
    LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    TBitmap commaLocale;
    DrawLegend(commaLocale, 800, 200);
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(pointLocale.ScanLine(y), commaLocale.ScanLine(y), 800 * 3), 0) << y;
}

TEST(ColourLegend, NarrowAndTinyBitmapsAreClipped)
{
    // In these sizes parts of the legend fall at negative columns or rows: at a height of 20 the
    // bar would start at row -84. The 0 by 0 bitmap has no pixel to write at all.
    for (const auto& [w, h] : {std::pair{300, 150}, std::pair{1, 1}, std::pair{0, 0}, std::pair{4320, 20}}) {
        TBitmap b;
        DrawLegend(b, w, h);
        EXPECT_EQ(b.Width(), w);
    }
    TBitmap narrow;
    DrawLegend(narrow, 300, 150);
    // L = -100: column 0 shows bar column 100.
    const TColourEntry& c = Built().ColourTable[std::size_t(100 * 65535 / 499)];
    EXPECT_EQ(narrow.Pixel(0, 150 - 80), RGBColour(c.Red, c.Green, c.Blue));
}

TEST(ColourScale, TableLookupAgreesWithTheLogarithmEverywhere)
{
    // The definition, computed here independently of the lookup tables.
    const TColourScale& s = Built();
    auto reference = [&](float v) -> int {
        // Written as a negated comparison so that NaN, for which v > 0 is false, is turned away
        // together with zero and negative values.
        if (!(v > 0))
            return -1;
        const long double k = std::nearbyint((std::log10(static_cast<long double>(v)) - s.ScaleIntercept) / s.ScaleSlope);
        return k < 0 || k > 65535 ? -1 : int(k);
    };
    // Positive floats sort in the same order as their bit patterns, so counting up the bits walks
    // through the values in rising order. The two ends lie just outside the scale, at 0.0099 and
    // 65, so the walk crosses both of its limits.
    const std::uint32_t from = std::bit_cast<std::uint32_t>(0.0099f), to = std::bit_cast<std::uint32_t>(65.0f);
    int mismatches = 0;
    for (std::uint32_t bits = from; bits < to; bits += 37) {
        const float v = std::bit_cast<float>(bits);
        mismatches += s.ValueToIndex(v) != reference(v);
    }
    EXPECT_EQ(mismatches, 0);
    // Around every index boundary, where rounding decides.
    for (int k = 0; k <= 65536; k += 7) {
        // The value halfway between indices k - 1 and k. For k = 0 it is the lower limit of the
        // scale, where the answer changes from -1 to 0.
        const float boundary = static_cast<float>(std::pow(10.0L, (k - 0.5L) * s.ScaleSlope + s.ScaleIntercept));
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(boundary);
        // Tries the boundary itself and three floats on either side, where an error in the last
        // bit is enough to pick the wrong index.
        for (std::uint32_t b = bits - 3; b <= bits + 3; ++b)
            ASSERT_EQ(s.ValueToIndex(std::bit_cast<float>(b)), reference(std::bit_cast<float>(b))) << k;
    }
    for (const float v : {0.0f, -0.0f, -1.0f, 1e-45f, std::numeric_limits<float>::max(), INFINITY, -INFINITY, std::nanf(""), -std::nanf("")})
        EXPECT_EQ(s.ValueToIndex(v), -1) << v;
}

namespace {
// FNV-1a over the bytes of a table.
template <class Table>
std::uint64_t Fingerprint(const Table& table)
{
    std::uint64_t h = 0xcbf29ce484222325u;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    // The table must hold its entries inside itself, as an array does; for a vector, sizeof would
    // measure just the vector object. Floats are hashed as they lie in memory, so the result
    // depends on the machine's byte order and tells 0.0 from -0.0.
    for (std::size_t i = 0; i < sizeof(table); ++i)
        h = (h ^ bytes[i]) * 0x100000001b3u;
    return h;
}
} // namespace

// The tables as they were first built, entirely in extended precision: the
// faster build must not move a single entry.
TEST(ColourScale, TablesMatchTheExtendedPrecisionBuildToTheBit)
{
    const TColourScale& s = Built();
    // A mismatch tells that a table changed but not where. A deliberate change to the scale needs
    // new numbers here.
    EXPECT_EQ(Fingerprint(s.ColourTable), 12999951247145389993u) << "colours";
    EXPECT_EQ(Fingerprint(s.HueTable), 4557576965697889057u) << "hues";
    EXPECT_EQ(Fingerprint(s.ValueTable), 12121781750426273665u) << "concentrations";
}
