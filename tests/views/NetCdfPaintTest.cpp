// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "DisplayScale.h"
#include "NetCdfFixture.h"
#include "ProductPainter.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Checks the colours of netCDF products all the way from file to pixel. Each test writes a small
// grid with the fixture, loads it with ReadProduct, paints it through Painted and compares single
// pixels. One test takes its expected picture from a hand-built raw float model of the same
// values; the other uses fixed colours at and beyond the ends of the display range and asks the
// display scale for some values between them.
std::unique_ptr<TBitmap> Painted(const TProductModel& model, const TDisplayScale& display)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    PaintNative(model, TCellColours{BuiltColourScale(), display}, *bitmap);
    return bitmap;
}

TColor Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return RGBColour(r, g, b);
}

TColor AsColor(TColourEntry e)
{
    return RGBColour(e.Red, e.Green, e.Blue);
}

} // namespace

TEST(NetCdfPainting, ChlorophyllPaintsAsAFloatProductOfTheSameValues)
{
    // Three rows of eight, crowded around 0.01 and between 59.9 and 64.58, with zero, negatives,
    // the fill value and a NaN among them.
    const std::vector<float> values = {0.01f, 0.0099999f, 0.00999f, 0.03f, 1, 25.3f, 59.9f, 60, 61, 64.57f, 64.58f, 100,
                                       0, -1, -32767, 1e-6f, 0.2f, 3, 12, 42, std::nanf(""), 0.05f, 7, 30};
    // Every float fits a double exactly, so storing these as NC_FLOAT gives back the same numbers
    // and both models hold equal cells.
    const std::vector<double> stored(values.begin(), values.end());
    TempDir dir;
    const std::string path = dir.File("chlor_a.nc");
    nf::Write(path, nf::Grid(3, 8, {"chlor_a", NC_FLOAT, {}, stored, {nf::Number("_FillValue", NC_FLOAT, {-32767})}}));
    const TProductModelPtr fromNetCdf = ReadProduct(path).Model;

    std::vector<std::uint8_t> bigEndian;
    // Highest byte first, as Float32BE asks: 1.0f has the bits 0x3F800000 and becomes 3F 80 00 00.
    for (float v : values)
        for (int shift = 24; shift >= 0; shift -= 8)
            bigEndian.push_back(std::uint8_t(std::bit_cast<std::uint32_t>(v) >> shift));
    TProductModel raw;
    raw.Rows = 3;
    raw.Columns = 8;
    raw.CellType = TCellType::Float32BE;
    raw.FillValue = -32767;
    // The model only points at these bytes, so bigEndian must stay alive and unchanged until the
    // painting is done.
    raw.Cells = bigEndian.data();

    const TDisplayScale unused;
    const auto expectedBitmap = Painted(raw, unused), actualBitmap = Painted(*fromNetCdf, unused);
    const TBitmap& expected = *expectedBitmap;
    const TBitmap& actual = *actualBitmap;
    ASSERT_EQ(actual.Width(), 8);
    ASSERT_EQ(actual.Height(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(actual.Pixel(c, r), expected.Pixel(c, r)) << "value " << values[std::size_t(r * 8 + c)];
    // Ties the comparison to a known colour for 0.01; without it, two pictures wrong in the same
    // way would pass.
    EXPECT_EQ(actual.Pixel(0, 0), Colour(255, 51, 85));
}

TEST(NetCdfPainting, OtherVariablesTakeTheRampOverTheirDisplayRange)
{
    const TColor low = Colour(255, 51, 85), high = Colour(255, 85, 51), grey = Colour(24, 24, 24), black = 0;
    struct Case {
        const char* name;
        const char* scale;
        float min, max;
        std::vector<float> values;
        std::vector<TColor> colours; // 0xFFFFFFFF: whatever the display scale gives, checked below
    };
    const TColor any = 0xFFFFFFFF;
    // Values on a limit take the end colours and those just outside are grey. Zero and -1 are
    // black on the logarithmic scale, while 0 is an ordinary value on the linear one. There 21.5
    // is the middle of -2 to 45 and must give the ramp's middle colour.
    const Case cases[] = {
        {"log", "log", 0.01f, 5, {0.01f, 5, 0.009f, 6, 0, -1, -32767, 0.2f}, {low, high, grey, grey, black, black, black, any}},
        {"linear", "linear", -2, 45, {-2, 45, -2.1f, 45.5f, 0, 21.5f, -32767, 10}, {low, high, grey, grey, any, Colour(51, 255, 255), black, any}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same path; the fixture overwrites the file each time.
        const std::string path = dir.File("other.nc");
        nf::Write(path, nf::Grid(1, 8, {"Kd_490", NC_FLOAT, {}, std::vector<double>(c.values.begin(), c.values.end()),
                                        {nf::Text("display_scale", c.scale), nf::Number("display_min", NC_FLOAT, {c.min}),
                                         nf::Number("display_max", NC_FLOAT, {c.max}), nf::Number("_FillValue", NC_FLOAT, {-32767})}}));
        const TProductModelPtr model = ReadProduct(path).Model;
        TDisplayScale display;
        // Built from what the reader put in the model, not from the case, so wrongly read display
        // attributes show up as wrong colours.
        display.Build(model->Scale == TValueScale::Logarithmic, model->DisplayMin, model->DisplayMax);
        const auto painted = Painted(*model, display);
        const TBitmap& bitmap = *painted;
        for (int i = 0; i < 8; ++i) {
            const TColor want = c.colours[std::size_t(i)] == any ? AsColor(display.ValueToColour(c.values[std::size_t(i)])) : c.colours[std::size_t(i)];
            EXPECT_EQ(bitmap.Pixel(i, 0), want) << "value " << c.values[std::size_t(i)];
        }
    }
}
