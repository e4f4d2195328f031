// SPDX-License-Identifier: GPL-3.0-or-later
// The colour scale a headless command is asked for: --range, --scale and
// --palette over the product's own scale.
#include "../formats/ProductFiles.h"
#include "CommandLine.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "RenderCommand.h"
#include "TempDir.h"

#include <QImage>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Renders products through RenderProduct under a chosen range, measure or palette and reads pixels
// back, then checks how ParseCommandLine takes the same options. A raw product is drawn one pixel
// to a cell unless the view is reprojected, so known values in row 0 turn up as the colours of the
// picture's first row. Chosen and Reprojected build the requests, and Render runs one and returns
// its status, error text and picture. Pixels of the legend and its boxes are found by their
// distance from the picture's bottom edge and middle.
struct Rgb {
    int red, green, blue;
};

// EXPECT_EQ compares colours with this operator.
bool operator==(const Rgb& a, const Rgb& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// GoogleTest finds this through the argument's namespace, so it has to stay in the one that holds
// Rgb; without it a failure would print raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << c.red << "/" << c.green << "/" << c.blue;
}

Rgb PixelOf(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// Lowest is hue 350 and Highest hue 10, both at saturation 0.8 and value 255: the least channel is
// 255 * 0.2 = 51 and the middle one 51 + 204 * 10 / 60 = 85. Only green and blue tell the ends
// apart. Without a palette's N, a missing cell is Grey in an index product and Black in a float
// one.
const Rgb Lowest{255, 51, 85}, Highest{255, 85, 51}, Grey{24, 24, 24}, Black{0, 0, 0};
const float Nan = std::numeric_limits<float>::quiet_NaN();

// A 9 km raw product whose row 0 repeats `row` (indices, or floats when
// `floats`), the other rows zero.
std::string RawProduct(TempDir& dir, const std::string& name, const std::vector<float>& row, bool floats)
{
    std::vector<std::uint8_t> cells;
    for (int x = 0; x < 4320; ++x) {
        // Twelve values repeat 360 times across the 4320 cells, eight values 540 times, so the
        // pattern always ends whole.
        const float value = row[std::size_t(x) % row.size()];
        if (floats)
            AppendBigEndianFloat(cells, value);
        else
            AppendBigEndian16(cells, std::uint16_t(value));
    }
    const std::string product = dir.File(name);
    // The size passed goes with the form of the cells, four-byte floats or two-byte indices, so
    // the two choices on floats must agree.
    WriteProduct(product, floats ? FloatSmallGridSize : SmallThreshold + 1, 2502, cells);
    return product;
}

std::string NetCdfProduct(TempDir& dir, const char* variable, const char* scale, float min, float max)
{
    std::vector<double> values(90 * 180);
    // Each row climbs from a tenth of the range below min to a tenth above max. For -2 to 45 that
    // is -6.7 to 49.7; for 0.01 to 5 it starts at -0.489, so a logarithmic scale also meets values
    // that have no logarithm.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = min + (max - min) * 1.2 * double(i % 180) / 179.0 - 0.1 * (max - min);
    const std::string path = dir.File(std::string(variable) + ".nc");
    nf::Write(path, nf::Grid(90, 180, {variable, NC_FLOAT, {}, values,
                                       {nf::Text("display_scale", scale), nf::Number("display_min", NC_FLOAT, {min}),
                                        nf::Number("display_max", NC_FLOAT, {max}), nf::Text("units", "u")}}));
    return path;
}

std::string Palette(TempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.File(name);
    // The temporary stream closes at the end of the statement, so the table is complete when the
    // path is returned.
    std::ofstream(path) << text;
    return path;
}

struct Rendered {
    int status = -1;
    std::string errors;
    QImage picture;
};

Rendered Render(TempDir& dir, const std::string& product, const TRenderRequest& view = {})
{
    Rendered r;
    const std::string png = dir.File("out.png");
    // All calls in a test share out.png. Removing it first means that a picture found afterwards
    // was written by this call.
    std::filesystem::remove(png);
    std::ostringstream errors;
    r.status = RenderProduct(png, product, errors, {}, view);
    r.errors = errors.str();
    // After a failure the picture stays a null QImage, so callers assert the status before they
    // read pixels.
    if (r.status == 0)
        r.picture = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888);
    return r;
}

// An argument left out keeps that part of the product's scale, so a range alone stays logarithmic
// for chlorophyll. A palette without a range brings the range of its own slices.
TRenderRequest Chosen(std::optional<TScaleRange> range, std::optional<bool> logarithmic = std::nullopt,
                   const std::string& palette = {})
{
    TRenderRequest view;
    view.Scale.Range = range;
    view.Scale.Logarithmic = logarithmic;
    view.Scale.PaletteFile = palette;
    return view;
}

// Takes the request by value, so the caller's scale choice is kept and only the view is replaced.
// Cells no longer match pixels one to one afterwards.
TRenderRequest Reprojected(TRenderRequest view)
{
    view.Spec.Preset = TViewPreset::Globe;
    view.Width = 400;
    view.Height = 300;
    view.Reprojected = true;
    return view;
}

// Row 0's cells of a raw product: what lies inside the chlorophyll scale,
// at and beyond its ends, and the missing ones.
const std::vector<float> FloatRow = {0.01f, 0.05f, 0.1f, 1, 10, 20, 60, 61, 100, 0, -32767, Nan};
// Index 0 is 0.01 and a decade takes about 17,200 indices, so 17200 lies close to 0.1, 34401 close
// to 1 and 51601 close to 10. 65535 marks a missing cell.
const std::vector<float> IndexRow = {0, 17200, 34401, 51601, 64986, 64987, 65000, 65535};

} // namespace

// A range and measure that restate the product's own must not move a pixel
// (the legend included): neither the hue ramp's rounding nor the
// out-of-range boxes may creep in.
TEST(ColourScaleCommand, AScaleThatRestatesTheProductsOwnDrawsTheSamePicture)
{
    TempDir dir;
    const std::string floats = RawProduct(dir, "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatRow, true);
    const std::string indices = RawProduct(dir, "index.hdf", IndexRow, false);
    const std::string sst = NetCdfProduct(dir, "sst", "linear", -2, 45);
    const std::string kd = NetCdfProduct(dir, "Kd_490", "log", 0.01f, 5);
    struct Case {
        const char* name;
        std::string product;
        TRenderRequest view;
    };
    // The ranges restate what each product has already: 0.01 to 60, logarithmic, for chlorophyll,
    // and for the other two the display_min and display_max written into their files.
    const std::vector<Case> cases = {
        {"chlorophyll floats, --range 0.01,60 --scale log", floats, Chosen(TScaleRange{0.01f, 60}, true)},
        {"chlorophyll floats, --range 0.01,60", floats, Chosen(TScaleRange{0.01f, 60})},
        {"chlorophyll floats, --scale log", floats, Chosen(std::nullopt, true)},
        {"chlorophyll indices, --range 0.01,60 --scale log", indices, Chosen(TScaleRange{0.01f, 60}, true)},
        {"chlorophyll floats, globe", floats, Reprojected(Chosen(TScaleRange{0.01f, 60}, true))},
        {"chlorophyll indices, globe", indices, Reprojected(Chosen(TScaleRange{0.01f, 60}, true))},
        {"linear sst, its own range", sst, Chosen(TScaleRange{-2, 45}, false)},
        {"linear sst, --scale linear", sst, Chosen(std::nullopt, false)},
        {"logarithmic Kd_490, its own range", kd, Chosen(TScaleRange{0.01f, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same view without the scale choice, so the choice is all that can make the pictures
        // differ.
        TRenderRequest own = c.view;
        own.Scale = {};
        // Both calls write the same file; the first picture is already in memory when the second
        // call removes it.
        const Rendered expected = Render(dir, c.product, own);
        const Rendered chosen = Render(dir, c.product, c.view);
        ASSERT_EQ(expected.status, 0) << expected.errors;
        ASSERT_EQ(chosen.status, 0) << chosen.errors;
        EXPECT_EQ(chosen.errors, "");
        EXPECT_TRUE(chosen.picture == expected.picture);
    }
}

TEST(ColourScaleCommand, AChosenScaleColoursTheCellsByItsRange)
{
    TempDir dir;
    const std::string floats = RawProduct(dir, "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatRow, true);
    const std::string indices = RawProduct(dir, "index.hdf", IndexRow, false);
    // Each slice has one colour at both ends, red up to 1 and blue up to 10, so nothing blends
    // inside a slice and exact colours can be expected. The two spellings of a colour, with spaces
    // and with slashes, are mixed on purpose of coverage.
    const std::string halves = Palette(dir, "halves.cpt",
                                       "# COLOR_MODEL = RGB\n0.01 255 0 0 1 255 0 0\n1 0/0/255 10 0/0/255\n"
                                       "B 1 2 3\nF 4 5 6\nN 7 8 9\n");
    // The same slices without B, F and N: values beyond the ends then take the colour of the
    // nearest end, and missing cells their usual one.
    const std::string plain = Palette(dir, "plain.cpt", "0.01 255 0 0 1 255 0 0\n1 0 0 255 10 0 0 255\n");
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, b{1, 2, 3}, f{4, 5, 6}, n{7, 8, 9};
    struct Case {
        const char* name;
        std::string product;
        TRenderRequest view;
        std::vector<std::optional<Rgb>> row; // row 0's colours; unset: not checked
    };
    const std::nullopt_t any = std::nullopt;
    // Stretching keeps a border's place along the logarithmic scale. In the table 1 lies two
    // decades above 0.01, out of three; over 0.1 to 100 that place is 0.1 * 100 = 10. So 1 turns
    // red, 20 to 100 are blue and 10 itself is left open. The ends belong to the range: 0.1 is
    // red, while 0.05 gets B.
    const std::vector<Case> cases = {
        // 0.01, 0.05, 0.1, 1, 10, 20, 60, 61, 100, 0, fill, NaN. A value on
        // the border of two slices may take either colour: the table is
        // sampled along the ramp.
        {"floats over 0.1..10, logarithmic", floats, Chosen(TScaleRange{0.1f, 10}),
         {Lowest, Lowest, Lowest, any, Highest, Highest, Highest, Highest, Highest, Lowest, Black, Black}},
        {"floats over 0.1..10, linear", floats, Chosen(TScaleRange{0.1f, 10}, false),
         {Lowest, Lowest, Lowest, any, Highest, Highest, Highest, Highest, Highest, Lowest, Black, Black}},
        {"floats in a table with B, F and N", floats, Chosen(std::nullopt, std::nullopt, halves),
         {red, red, red, any, blue, f, f, f, f, b, n, n}},
        {"floats in a table without them", floats, Chosen(std::nullopt, std::nullopt, plain),
         {red, red, red, any, blue, blue, blue, blue, blue, red, Black, Black}},
        {"floats in a table stretched over 0.1..100", floats, Chosen(TScaleRange{0.1f, 100}, std::nullopt, halves),
         {b, b, red, red, any, blue, blue, blue, blue, b, n, n}},
        // 0.01, 0.1, 1, 10, 60, 60.009, 60.5, missing
        {"indices over 0.1..10", indices, Chosen(TScaleRange{0.1f, 10}),
         {Lowest, any, any, Highest, Highest, Highest, Highest, Grey}},
        {"indices in a table with N", indices, Chosen(std::nullopt, std::nullopt, halves),
         {red, red, any, blue, f, f, f, n}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = Render(dir, c.product, c.view);
        ASSERT_EQ(r.status, 0) << r.errors;
        // Column i of the picture's first row is cell i, and one pattern length further on the
        // same value comes again.
        for (std::size_t i = 0; i < c.row.size(); ++i)
            if (c.row[i]) {
                SCOPED_TRACE(i);
                EXPECT_EQ(PixelOf(r.picture, int(i), 0), *c.row[i]);
                EXPECT_EQ(PixelOf(r.picture, int(i + c.row.size()), 0), *c.row[i]) << "the next repeat";
            }
    }
}

// The boxes of the colours that stand for no place on the bar sit to the
// right of the legend, one under another; only a chosen scale has them.
TEST(ColourScaleCommand, BoxesBesideTheLegendShowTheOutOfRangeAndMissingColours)
{
    TempDir dir;
    const std::string floats = RawProduct(dir, "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatRow, true);
    const std::string indices = RawProduct(dir, "index.hdf", IndexRow, false);
    const std::string table = Palette(dir, "t.cpt", "0.01 200 0 0 1 0 200 0\nB 1 2 3\nF 4 5 6\nN 7 8 9\n");
    const Rgb frame{32, 32, 32};
    struct Case {
        const char* name;
        std::string product;
        TRenderRequest view;
        std::optional<Rgb> below, above, missing; // unset: no boxes
    };
    const std::vector<Case> cases = {
        {"the product's own scale", floats, {}, {}, {}, {}},
        {"a restated scale", floats, Chosen(TScaleRange{0.01f, 60}, true), {}, {}, {}},
        {"the hue ramp over another range", floats, Chosen(TScaleRange{0.1f, 10}), Lowest, Highest, Black},
        {"an index product's missing grey", indices, Chosen(TScaleRange{0.1f, 10}), Lowest, Highest, Grey},
        {"a table's B, F and N", floats, Chosen(std::nullopt, std::nullopt, table), Rgb{1, 2, 3}, Rgb{4, 5, 6},
         Rgb{7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = Render(dir, c.product, c.view);
        ASSERT_EQ(r.status, 0) << r.errors;
        const int h = r.picture.height();
        // The legend is 500 wide and centred. For a picture 4320 wide, boxesLeft is 1910 + 519 =
        // 2429 and boxX is 2448.
        const int boxesLeft = (r.picture.width() - 500) / 2 + 500 + 13 + 6, boxX = boxesLeft + 13 + 6;
        // Without boxes, these places must show the same map colour as x = 10 at the same height,
        // far to the left of the legend.
        if (!c.below) {
            // Row 2000 on is zero cells: black floats, or the lowest index.
            EXPECT_EQ(PixelOf(r.picture, boxesLeft + 2, h - 110), PixelOf(r.picture, 10, h - 110));
            EXPECT_EQ(PixelOf(r.picture, boxX, h - 100), PixelOf(r.picture, 10, h - 100));
            continue;
        }
        EXPECT_EQ(PixelOf(r.picture, boxesLeft + 2, h - 110), frame);
        // From the top down the boxes are below, above and missing, 28 pixels apart.
        EXPECT_EQ(PixelOf(r.picture, boxX, h - 100), *c.below);
        EXPECT_EQ(PixelOf(r.picture, boxX, h - 72), *c.above);
        EXPECT_EQ(PixelOf(r.picture, boxX, h - 44), *c.missing);
    }
}

// A picture too narrow for the column beside the legend shows the boxes in
// a row over it, whole.
TEST(ColourScaleCommand, ANarrowPictureShowsTheBoxesOverTheLegend)
{
    TempDir dir;
    const std::string floats = RawProduct(dir, "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatRow, true);
    const std::string table = Palette(dir, "t.cpt", "0.01 200 0 0 1 0 200 0\nB 1 2 3\nF 4 5 6\nN 7 8 9\n");
    TRenderRequest view = Reprojected(Chosen(std::nullopt, std::nullopt, table));
    // Replaces the 400 by 300 that Reprojected sets. By the sums of the test above the column
    // would start at 70 + 519 = 589, leaving only 51 pixels to the right edge.
    view.Width = 640;
    view.Height = 360;
    const Rendered r = Render(dir, floats, view);
    ASSERT_EQ(r.status, 0) << r.errors;
    const int h = r.picture.height();
    for (const Rgb colour : {Rgb{1, 2, 3}, Rgb{4, 5, 6}, Rgb{7, 8, 9}}) {
        SCOPED_TRACE(::testing::PrintToString(colour));
        // Stays -1 if the colour is not found at all, so the first check below proves the box is
        // there.
        int rightmost = -1;
        // Searches the 40 rows that end at h - 113, which are rows 207 to 246 of the 360.
        for (int y = h - 113 - 40; y < h - 113; ++y)
            for (int x = 0; x < r.picture.width(); ++x)
                if (PixelOf(r.picture, x, y) == colour)
                    rightmost = std::max(rightmost, x);
        EXPECT_GE(rightmost, 0) << "the box is drawn over the legend";
        // The limit is 70 + 500 + 13 = 583.
        EXPECT_LT(rightmost, (640 - 500) / 2 + 500 + 13) << "within the legend's width";
    }
}

TEST(ColourScaleCommand, AnUnusablePaletteOrAScaleThatCannotHoldTheProductFails)
{
    TempDir dir;
    const std::string floats = RawProduct(dir, "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatRow, true);
    const std::string sst = NetCdfProduct(dir, "sst", "linear", -2, 45);
    const std::string missing = dir.File("none.cpt");
    const std::string damaged = Palette(dir, "damaged.cpt", "0 0 0 0 1 0 0 0\n\n1 0 0 0 2 red\n");
    const std::string below0 = Palette(dir, "below0.cpt", "-1 0 0 0 1 0 0 0\n");
    struct Case {
        const char* name;
        std::string product;
        TRenderRequest view;
        int status;
        std::string errors;
    };
    // Status 1 is for a palette that cannot be read, 2 for a scale that does not suit the product.
    // The range in the message is the one in force: sst's own when only the measure is chosen, the
    // palette's -1 to 1 when that replaces chlorophyll's.
    const std::vector<Case> cases = {
        {"a missing palette", floats, Chosen({}, {}, missing), 1,
         "Cannot read the colour table " + missing + "\nNo such file or directory\n"},
        {"a damaged palette", floats, Chosen({}, {}, damaged), 1,
         damaged + ":3: a slice takes z0 r g b z1 r g b or z0 r/g/b z1 r/g/b, not 6 words\n"},
        {"a logarithmic scale over sst's own range", sst, Chosen({}, true), 2,
         "quorin: the colour scale of sst: a logarithmic scale needs a range above 0, not -2 to 45\n"},
        {"a chlorophyll range reaching 0", floats, Chosen(TScaleRange{0, 10}), 2,
         "quorin: the colour scale of chlor_a: a logarithmic scale needs a range above 0, not 0 to 10\n"},
        {"a palette reaching 0 on a logarithmic scale", floats, Chosen({}, {}, below0), 2,
         "quorin: the colour scale of chlor_a: a logarithmic scale needs a range above 0, not -1 to 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = Render(dir, c.product, c.view);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.errors, c.errors);
        // Render has removed any earlier picture, so a file found here would come from the failed
        // call.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
    }
    // The same palette on a linear scale is fine.
    EXPECT_EQ(Render(dir, floats, Chosen({}, false, below0)).status, 0);
}

TEST(ColourScaleCommand, ScaleArgumentsThatMakeNoSenseAreRefused)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error; // "" when they make sense
    };
    // Ends that single precision cannot hold are refused, not changed: as floats, 1e39 would
    // become infinity and 1e-300 would become 0. The check of the range against --scale log gives
    // the same message whichever option comes first, so it needs both values.
    const std::vector<Case> cases = {
        {{"--range", "5,1"}, "--range: the range's minimum 5 is not below its maximum 1"},
        {{"--range", "1,1"}, "--range: the range's minimum 1 is not below its maximum 1"},
        {{"--range", "1e39,1e40"}, "--range: MIN and MAX must be 0 or of a size from 1.2e-38 to 3.4e+38, as single precision holds them, not 1e39,1e40"},
        {{"--range", "-1e300,1"}, "--range: MIN and MAX must be 0 or of a size from 1.2e-38 to 3.4e+38, as single precision holds them, not -1e300,1"},
        {{"--range", "1e-300,1"}, "--range: MIN and MAX must be 0 or of a size from 1.2e-38 to 3.4e+38, as single precision holds them, not 1e-300,1"},
        {{"--range", "1"}, "--range takes MIN,MAX"},
        {{"--range", "1,x"}, "--range takes MIN,MAX"},
        {{"--range"}, "--range needs a value"},
        {{"--range", "0,10", "--scale", "log"}, "--range with --scale log: a logarithmic scale needs a range above 0, not 0 to 10"},
        {{"--scale", "log", "--range", "-1,10"}, "--range with --scale log: a logarithmic scale needs a range above 0, not -1 to 10"},
        {{"--scale", "logarithmic"}, "--scale takes log or linear, not logarithmic"},
        {{"--palette"}, "--palette needs a value"},
        {{"--range", "-1,10", "--scale", "linear"}, ""},
        {{"--range", "0.01,60", "--scale", "log", "--palette", "p.cpt"}, ""},
    };
    // Both commands take the options and must word the errors alike, as the expected texts are
    // shared.
    for (const std::string command : {"--render", "--animate"})
        for (const Case& c : cases) {
            SCOPED_TRACE(command + " " + c.arguments.front() + " " + c.error);
            // The options last, so that one without its value ends the line.
            std::vector<std::string> arguments = {command, "out.gif", "product"};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            // Only parsing is tested, so neither product nor p.cpt has to exist.
            const TCommandLine line = ParseCommandLine(arguments);
            EXPECT_EQ(line.Error, c.error);
        }
    // --info and --series refuse the options even though the values given here are well formed.
    EXPECT_EQ(ParseCommandLine({"--info", "--range", "1,2", "p"}).Error, "--range is an option of --render");
    EXPECT_EQ(ParseCommandLine({"--series", "1,2", "--palette", "x.cpt", "p"}).Error, "--palette is an option of --render");
}
