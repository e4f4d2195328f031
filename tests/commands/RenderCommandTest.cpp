// SPDX-License-Identifier: GPL-3.0-or-later
#include "../formats/ProductFiles.h"
#include "ProductFixture.h"
#include "RenderCommand.h"
#include "RenderView.h"
#include "ZelMapping.h"
#include "TempDir.h"

#include <QImage>
#include <fstream>
#include <limits>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;

// The picture is checked against colours known without the viewer: the
// scale's stated ends and its grey and black for what lies outside it.
TEST(RenderCommand, WritesTheCellsInTheScalesColours)
{
    // Colours as plain ints, so comparing them with the bytes of a scan line needs no conversion.
    struct Rgb { int red, green, blue; };
    const Rgb lowest{255, 51, 85}, highest{255, 85, 51}, grey{24, 24, 24}, black{0, 0, 0};
    struct Cell { float value; Rgb colour; };
    struct Case {
        const char* name;
        const char* file;
        std::uint64_t size;
        std::vector<Cell> row; // repeated along row 0
        Rgb rest;              // the zero cells of row 1
    };
    // NaN compares unequal to everything, itself included, so a range test alone does not catch
    // it; the float row expects it black like the fill value -32767.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values sit on both sides of each limit. Among index cells 64986 is still the highest
    // colour and 64987 is already grey; among floats 60 is the highest colour, 61 is grey and 100
    // is black. A zero cell takes the lowest colour as an index but black as a float, hence the
    // separate rest.
    const Case cases[] = {
        {"index cells", "render.hdf", SmallThreshold + 1,
         {{0, lowest}, {64986, highest}, {64987, grey}, {65000, grey}, {65535, grey}}, lowest},
        {"float cells", "A2023.L3m_MO_CHL_chlor_a_9km.hdf", FloatSmallGridSize,
         {{0.01f, lowest}, {60, highest}, {0, black}, {-32767, black}, {nan, black}, {61, grey}, {100, black}}, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The file size picks the encoding: FloatSmallGridSize means four-byte floats, the other
        // case 16-bit integers, both big-endian.
        const bool floats = c.size == FloatSmallGridSize;
        std::vector<std::uint8_t> cells;
        // Fills one whole row of 4320 cells by cycling through the case's values: with five index
        // values, x = 7 takes entry 2, which is 64987. The picture check below uses the same
        // remainder, so the two must change together.
        for (int x = 0; x < 4320; ++x) {
            const float value = c.row[std::size_t(x) % c.row.size()].value;
            if (floats)
                AppendBigEndianFloat(cells, value);
            else
                AppendBigEndian16(cells, std::uint16_t(value));
        }
        const std::string product = dir.File(c.file);
        WriteProduct(product, c.size, 2502, cells);
        std::ostringstream errors;
        ASSERT_EQ(RenderProduct(dir.File("out.png"), product, errors), 0) << errors.str();
        EXPECT_EQ(errors.str(), "");

        // RGB888 puts red, green and blue in three consecutive bytes whatever format the PNG was
        // stored in, which is what the offset 3 * x relies on.
        const QImage picture = QImage(QString::fromStdString(dir.File("out.png"))).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(picture.width(), 4320);
        ASSERT_EQ(picture.height(), 2160);
        const auto matches = [](const uchar* pixel, const Rgb& colour) {
            return pixel[0] == colour.red && pixel[1] == colour.green && pixel[2] == colour.blue;
        };
        // One pixel stands for one cell, so the colours must match exactly. The assertions stop at
        // the first wrong pixel instead of reporting thousands.
        for (int x = 0; x < picture.width(); ++x) {
            ASSERT_TRUE(matches(picture.constScanLine(0) + 3 * x, c.row[std::size_t(x) % c.row.size()].colour)) << "x " << x;
            ASSERT_TRUE(matches(picture.constScanLine(1) + 3 * x, c.rest)) << "x " << x;
        }
    }
}

// Each bad product must give a non-zero status, some explanation and no picture.
TEST(RenderCommand, FailuresExplainThemselvesAndReturnNonZero)
{
    TempDir dir;
    const std::string wrongMarker = dir.File("marker.hdf");
    WriteProduct(wrongMarker, SmallThreshold + 1, 2501);
    const std::string broken = dir.File("broken.bz2");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the render reads it.
    std::ofstream(broken) << "not bzip2";
    const std::string tiny = dir.File("tiny.hdf");
    WriteProduct(tiny, 5000);
    // The message is a std::string because one expected text is put together from the temporary
    // folder's path. It is searched for as a part of the output, not compared whole.
    struct Case { std::string product; std::string message; };
    const Case cases[] = {
        {wrongMarker, "Unexpected data format\n"},
        {broken, "Error with file:  " + broken + "\n"},
        {dir.File("missing.hdf"), ""},
        {dir.Path().string(), "is a folder"},
        {tiny, "too small"},
    };
    for (const Case& c : cases) {
        std::ostringstream errors;
        EXPECT_NE(RenderProduct(dir.File("out.png"), c.product, errors), 0) << c.product;
        EXPECT_FALSE(errors.str().empty()) << c.product;
        EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
    }
}

// The archive's 8-day (weekly, yearly, rolling) float products lack the name
// fragments of the daily and monthly ones; their HDF4 header tells the cells.
TEST(RenderCommand, AnEightDayFloatProductRendersLikeTheMonthlyOne)
{
    TempDir dir;
    // The header is given the byte count of the full grid, 2160 x 4320 x 4 = 37324800, though only
    // the first row of cells is written after it.
    std::vector<std::uint8_t> bytes = Hdf4Header(2160u * 4320u * 4u);
    // Every seventh cell is fill; the others climb from 0.023 at x = 1 to about 56.14 at x = 4318,
    // inside the scale's 0.01 to 60. The remainder by 5000 changes nothing for a row of 4320.
    for (int x = 0; x < 4320; ++x)
        AppendBigEndianFloat(bytes, x % 7 == 0 ? -32767.0f : 0.01f + 0.013f * float(x % 5000));
    const std::uint64_t size = FloatSmallGridSize + 1024;
    // Writes the same bytes and size under the given name and returns the PNG's raw bytes, so the
    // name is all that differs between two calls. It uses EXPECT because ASSERT cannot return from
    // a function that has a result.
    const auto render = [&](const std::string& name) {
        const std::string product = dir.File(name);
        WriteWithHeader(product, size, bytes);
        const std::string png = dir.File(name + ".png");
        std::ostringstream errors;
        EXPECT_EQ(RenderProduct(png, product, errors), 0) << name << ": " << errors.str();
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string monthly = render("A20031822003212.L3m_MO_CHL_chlor_a_9km");
    const std::string eightDay = render("A20031892003196.L3m_8D_CHL_chlor_a_9km");
    // Two failed renders could both come back empty and compare equal, so one of them is first
    // shown to hold data.
    ASSERT_FALSE(monthly.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files.
    EXPECT_TRUE(monthly == eightDay) << "the two pictures differ";
}

// The product is a good one, so the failure can only come from the output path, whose parent
// folder does not exist and must not be created silently.
TEST(RenderCommand, AnUnwritablePictureIsAFailure)
{
    TempDir dir;
    const std::string product = dir.File("ok.hdf");
    WriteProduct(product, SmallThreshold + 1);
    std::ostringstream errors;
    EXPECT_NE(RenderProduct(dir.File("no-such-folder/out.png"), product, errors), 0);
    EXPECT_NE(errors.str().find("Cannot write"), std::string::npos);
}

namespace {

// The cruise track of tests/commands/fixtures, made by gpsbabel: four points from
// 40 W 10 N to 10 W 40 N.
const std::string CruiseTrack = QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track.gpx";
// Entry i of both arrays is one point of the track and leg i runs from point i to i + 1. They
// repeat the fixture's coordinates by hand, so a changed fixture needs changes here.
const float CruiseLon[] = {-40, -30, -20, -10};
const float CruiseLat[] = {10, 20, 30, 40};

// Positions outside the picture count as not drawn, so callers may probe neighbours of an edge
// pixel. The match is exact: pure white, 255, is not the overlay's colour.
bool IsOverlayColour(const QImage& picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return false;
    const QRgb pixel = picture.pixel(x, y);
    return qRed(pixel) == 254 && qGreen(pixel) == 254 && qBlue(pixel) == 254;
}

} // namespace

// A track given with --overlay is drawn over the product through the view's
// own mapping, in its own colour: the middle of every leg in the native view
// and on a globe, and nowhere without it.
TEST(RenderCommand, AnOverlayTrackIsDrawnThroughTheView)
{
    struct Case {
        const char* what;
        TRenderRequest view;
    };
    TRenderRequest globe;
    // The centre, 25 W 25 N, is the middle of the track, which keeps all four points on the
    // visible side of the globe.
    globe.Spec = {TViewPreset::Globe, -25, 25, 0};
    globe.Width = 800;
    globe.Height = 600;
    globe.Reprojected = true;
    const Case cases[] = {{"native 9 km grid", TRenderRequest{}}, {"globe", globe}};
    TempDir dir;
    const std::string product = dir.File("A2023.L3m_MO_CHL_chlor_a_9km.hdf");
    // No cells are given, so the grid is all zeros, which float products draw black; the product
    // itself cannot be mistaken for the track.
    WriteProduct(product, FloatSmallGridSize, 2502, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        ASSERT_EQ(RenderProduct(dir.File("with.png"), product, errors, {}, c.view, {CruiseTrack}), 0) << errors.str();
        ASSERT_EQ(RenderProduct(dir.File("without.png"), product, errors, {}, c.view), 0) << errors.str();
        const QImage with(QString::fromStdString(dir.File("with.png")));
        const QImage without(QString::fromStdString(dir.File("without.png")));
        ASSERT_EQ(with.size(), without.size());

        // The test sets up its own mapping from the size of the finished picture, to learn where
        // each point of the track should have landed.
        TMapping mapping;
        if (c.view.Native())
            SetUpNativeMapping(mapping, with.width(), with.height());
        else
            SetUpViewMapping(mapping, c.view.Spec, with.width(), with.height());
        for (int leg = 0; leg < 3; ++leg) {
            std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            ASSERT_TRUE(mapping.GeoToPixel(CruiseLon[leg], CruiseLat[leg], x0, y0));
            ASSERT_TRUE(mapping.GeoToPixel(CruiseLon[leg + 1], CruiseLat[leg + 1], x1, y1));
            // The middle is taken between pixels, not degrees, as a leg is a straight line on the
            // picture. In the native view, at 12 pixels a degree, leg 0 runs from about (1680,
            // 960) to (1800, 840), with its middle near (1740, 900).
            const int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
            // One pixel of slack for the line's rounding.
            bool drawn = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    drawn |= IsOverlayColour(with, x + dx, y + dy);
            EXPECT_TRUE(drawn) << "leg " << leg << " at " << x << "," << y;
        }
        // The three middles could be met by a few stray dots; more than 20 pixels shows that lines
        // were drawn. The same loop proves that the colour occurs nowhere without the overlay.
        int overlayPixels = 0;
        for (int y = 0; y < without.height(); ++y)
            for (int x = 0; x < without.width(); ++x) {
                ASSERT_FALSE(IsOverlayColour(without, x, y)) << x << "," << y;
                overlayPixels += IsOverlayColour(with, x, y);
            }
        EXPECT_GT(overlayPixels, 20);
    }
}

// Overlay files that give no line end the render with the reason and no
// picture.
TEST(RenderCommand, AnOverlayWithoutLinesFailsWithItsReason)
{
    struct Case {
        const char* what;
        std::string file;
        std::string reason;
    };
    TempDir dir;
    const std::string empty = dir.File("empty.gpx");
    // Opening the stream creates the file and closing it at once leaves it with zero bytes, which
    // is a different case from the missing file.
    std::ofstream(empty).close();
    // The reasons are compared word for word, so the line and column in the first depend on the
    // exact text of the cut fixture.
    const Case cases[] = {
        {"a track cut short before its first point", QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track-cut.gpx",
         "The file is not well-formed XML: line 7, column 0: Premature end of document."},
        {"a missing file", dir.File("missing.gpx"), "No such file or directory"},
        {"an empty file", empty, "The file " + empty + " is empty"},
    };
    const std::string product = dir.File("A2023.L3m_MO_CHL_chlor_a_9km.hdf");
    WriteProduct(product, FloatSmallGridSize, 2502, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream errors;
        EXPECT_EQ(RenderProduct(dir.File("out.png"), product, errors, {}, {}, {c.file}), 1);
        // The whole output is compared: one line naming the overlay file, one with the reason, and
        // nothing else.
        EXPECT_EQ(errors.str(), "Cannot draw the lines of " + c.file + "\n" + c.reason + "\n");
        EXPECT_FALSE(std::ifstream(dir.File("out.png")).good());
    }
}
