// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductError.h"
#include "ProductFixture.h"
#include "ProductDocument.h"
#include "TempDir.h"
#include "ZelMapping.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

// A viewer without boundary lines, so that decoded pixels stay as decoded.
std::unique_ptr<TProductDocument> BareViewer()
{
    return std::make_unique<TProductDocument>("/nonexistent/no-boundaries.dat");
}

// Pixels match cells one to one: x counts columns from 180°W and y counts rows down from the north
// edge.
TColor PixelOf(const TProductDocument& viewer, int x, int y)
{
    return viewer.Raster().Pixel(x, y);
}

// Leaves path + ".bz2" beside the plain file: -k keeps the input and -f replaces an earlier
// archive. A failed ASSERT returns from this helper only, so the calling test still runs on.
void Compress(const std::string& path)
{
    ASSERT_EQ(std::system(("bzip2 -f -k '" + path + "'").c_str()), 0);
}

void SetModified(const std::string& path, fs::file_time_type time)
{
    fs::last_write_time(path, time);
}

} // namespace

// The thresholds belong to the smaller side: a file of exactly SmallThreshold bytes gets no grid,
// and one byte more gets 4320 x 2160. A file without a grid still loads, with an empty raster and
// no message.
TEST(ProductLoading, GridAndMappingFollowTheFileSize)
{
    TempDir dir;
    struct Case { std::uint64_t size; int width, height, grid; };
    const Case cases[] = {
        {SmallThreshold, 0, 0, 0}, {SmallThreshold + 1, 4320, 2160, 2},
        {LargeThreshold, 4320, 2160, 2}, {LargeThreshold + 1, 8640, 4320, 1},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("grid-" + std::to_string(c.size) + ".hdf");
        WriteProduct(path, c.size);
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        EXPECT_TRUE(viewer->LoadProduct(path, feedback));
        EXPECT_TRUE(feedback.Messages.empty()) << c.size;
        EXPECT_EQ(viewer->Raster().Width(), c.width) << c.size;
        EXPECT_EQ(viewer->Raster().Height(), c.height) << c.size;
        EXPECT_EQ(viewer->ProductGrid(), c.grid) << c.size;
        EXPECT_EQ(viewer->Mapping().GetWidth(), c.width) << c.size;
        EXPECT_EQ(viewer->Mapping().GetHeight(), c.height) << c.size;
        EXPECT_EQ(viewer->Caption(), "Quorin - " + fs::path(path).filename().string());
        EXPECT_EQ(feedback.Waits, 0) << "the wait ends with the load";
        fs::remove(path);
    }
}

TEST(ProductLoading, AWrongMarkerLeavesTheSizedRasterUndecoded)
{
    TempDir dir;
    // The other tests load with marker 2502. 2501 is its neighbour, and 50697 is 2502 with its two
    // bytes swapped (0x09C6 and 0xC609), so a reader using the wrong byte order fails here.
    for (const std::uint16_t marker : {std::uint16_t(2501), std::uint16_t(50697)}) {
        const std::string path = dir.File("marker.hdf");
        WriteProduct(path, SmallThreshold + 1, marker);
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        EXPECT_TRUE(viewer->LoadProduct(path, feedback));
        ASSERT_EQ(feedback.Messages, std::vector<std::string>{"Unexpected data format"}) << marker;
        EXPECT_EQ(viewer->Raster().Width(), 4320);
        EXPECT_EQ(PixelOf(*viewer, 0, 0), clWhite) << "no cell written";
        // The raster is sized and its legend drawn although the cells are refused, so a bad marker
        // still gives a picture and a new caption, and LoadProduct returns true.
        EXPECT_EQ(PixelOf(*viewer, 1910, 2160 - 80), RGBColour(255, 51, 85)) << "legend drawn";
        EXPECT_EQ(viewer->Caption(), "Quorin - marker.hdf");
    }
}

TEST(ProductLoading, IndexCellsTakeTheirTableColours)
{
    TempDir dir;
    std::vector<std::uint8_t> cells;
    // Both ends of the ramp, the first index past it, the largest 16-bit value and the middle.
    // Index 32493 is half of 64986, so its hue is halfway from 350 to 10, which is 180, cyan.
    for (const std::uint16_t k : {0, 64986, 64987, 65535, 32493})
        AppendBigEndian16(cells, k);
    const std::string path = dir.File("A2023001.L3m_8D_CHL_chlor_a_9km");
    // The size would hold float cells too, yet these are read as 16-bit indices. The float test
    // below uses the same size and marker, so the file name is what tells the two kinds apart.
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(path, feedback));
    EXPECT_TRUE(feedback.Messages.empty());
    const TColor expected[] = {RGBColour(255, 51, 85), RGBColour(255, 85, 51), RGBColour(24, 24, 24),
                               RGBColour(24, 24, 24), RGBColour(51, 255, 255)};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(PixelOf(*viewer, c, 0), expected[c]) << c;
    // Row 1, column 4319 is cell 8639, far behind the five written. A zero is a valid index, the
    // lowest concentration, whereas a zero in a float product is painted black.
    EXPECT_EQ(PixelOf(*viewer, 4319, 1), RGBColour(255, 51, 85)) << "the zeros after the cells are index 0";
}

TEST(ProductLoading, TheMissingIndexReadsAsNoDataAndKeepsItsColour)
{
    TempDir dir;
    std::vector<std::uint8_t> cells;
    for (const std::uint16_t k : {65535, 0})
        AppendBigEndian16(cells, k);
    const std::string path = dir.File("index.hdf");
    WriteProduct(path, SmallThreshold + 1, 2502, cells);
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(path, feedback));
    // The value text separates missing from measured, which the colour alone can't do: index 64987
    // is painted in the same grey as 65535.
    EXPECT_EQ(viewer->ValueText(0, 0), "chlor_a no data");
    EXPECT_EQ(viewer->ValueText(1, 0), "chlor_a 0.0100 mg m^-3");
    EXPECT_EQ(PixelOf(*viewer, 0, 0), RGBColour(24, 24, 24));
}

TEST(ProductLoading, FloatCellsGoThroughTheColourScale)
{
    TempDir dir;
    // Zero, the negative fill and NaN have no logarithm to place on the ramp and come out black.
    // Above the ramp there are two outcomes: 61 would fall near index 65109, which still fits 16
    // bits, and is grey; 100 would fall near 68802, which does not, and is black.
    const float values[] = {0.01f, 60, 0, -32767, std::nanf(""), 61, 100, 1};
    std::vector<std::uint8_t> cells;
    for (const float v : values)
        AppendBigEndianFloat(cells, v);
    const std::string path = dir.File("A20230012023031.l3m_mo_chl_chlor_a_9km");
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(path, feedback));
    EXPECT_TRUE(feedback.Messages.empty());
    // The value 1 lies log10(1 / 0.01) = 2 decades above the start of a ramp of log10(6000) =
    // 3.778 decades, and 2 / 3.778 * 64986 is about 34401.
    const TColourEntry one = viewer->Scale().ColourTable[34401];
    const TColor expected[] = {RGBColour(255, 51, 85), RGBColour(255, 85, 51), clBlack, clBlack, clBlack,
                               RGBColour(24, 24, 24), clBlack, RGBColour(one.Red, one.Green, one.Blue)};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(PixelOf(*viewer, c, 0), expected[c]) << values[c];
    EXPECT_EQ(PixelOf(*viewer, 100, 1000), clBlack) << "zero cells are black";
}

TEST(ProductLoading, AFileTooShortForItsGridIsReportedAndNotRead)
{
    TempDir dir;
    struct Case { const char* name; std::uint64_t size; };
    // The grid is chosen by size alone, so a float product can reach a grid's threshold with only
    // about half the bytes its cells need. The last case has the same kind of size but two-byte
    // cells, and must load without a message.
    const Case cases[] = {
        {"A2023.L3m_DAY_CHL_chlor_a_9km", FloatSmallGridSize - 1},  // float cells need twice the bytes
        {"A2023.L3m_DAY_CHL_chlor_a_4km", LargeThreshold + 1},
        {"truncated-index.hdf", SmallThreshold + 1},                  // index cells: exactly enough
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        WriteProduct(path, c.size);
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        EXPECT_TRUE(viewer->LoadProduct(path, feedback));
        const bool indexCells = std::string(c.name) == "truncated-index.hdf";
        if (indexCells) {
            EXPECT_TRUE(feedback.Messages.empty());
            continue;
        }
        ASSERT_EQ(feedback.Messages.size(), 1u) << c.name;
        EXPECT_NE(feedback.Messages[0].find("File cut short: "), std::string::npos) << feedback.Messages[0];
        EXPECT_NE(feedback.Messages[0].find(c.name), std::string::npos);
        // The length is checked before decoding starts, so not even the cells that are present get
        // painted.
        EXPECT_EQ(PixelOf(*viewer, 0, 0), clWhite) << "nothing decoded";
        EXPECT_GT(viewer->Raster().Width(), 0);
    }
}

TEST(ProductLoading, FilesShorterThanTheMarkerAreAnUnexpectedFormat)
{
    TempDir dir;
    for (const std::uint64_t size : {1u, 29u}) {
        const std::string path = dir.File("short.hdf");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the load reads them.
        std::ofstream(path, std::ios::binary) << std::string(size, '\x09');
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        EXPECT_TRUE(viewer->LoadProduct(path, feedback));
        EXPECT_EQ(feedback.Messages, std::vector<std::string>{"Unexpected data format"});
        // Unlike a wrong marker in a file of full size, which leaves a sized raster behind the
        // same message.
        EXPECT_TRUE(viewer->Raster().Empty());
    }
}

TEST(ProductLoading, FilesThatCannotBeOpenedRaiseAndLeaveTheCaption)
{
    TempDir dir;
    const std::string good = dir.File("good.hdf");
    WriteProduct(good, SmallThreshold + 1);
    std::ofstream(dir.File("empty.hdf"));
    fs::create_directory(dir.File("folder.hdf"));
    for (const std::string& bad : {dir.File("missing.hdf"), dir.File("empty.hdf"), dir.File("folder.hdf")}) {
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        // Loads a good product first, so there is a caption, raster and mapping to lose. A failed
        // open empties the raster and resets the grid, but caption and mapping stay as they were.
        ASSERT_TRUE(viewer->LoadProduct(good, feedback));
        EXPECT_THROW(viewer->LoadProduct(bad, feedback), std::exception) << bad;
        EXPECT_EQ(viewer->Caption(), "Quorin - good.hdf");
        EXPECT_TRUE(viewer->Raster().Empty());
        EXPECT_EQ(viewer->ProductGrid(), 0);
        EXPECT_EQ(viewer->Mapping().GetWidth(), 4320) << "the mapping keeps the last product's size";
        EXPECT_EQ(feedback.Waits, 0);
    }
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    // The same failure on a viewer that has loaded nothing, here held to the exact exception type;
    // the loop above accepts anything derived from std::exception.
    EXPECT_THROW(viewer->LoadProduct(dir.File("folder.hdf"), feedback), EProductFile);
}

TEST(CompressedProducts, AreDecompressedOnceIntoTheirTwin)
{
    TempDir dir;
    const std::string plain = dir.File("A2023.L3m_8D_CHL_chlor_a_9km");
    WriteProduct(plain, SmallThreshold + 1);
    Compress(plain);
    // With the plain file gone, finding it after the load would mean that the decompressed output
    // was not renamed.
    fs::remove(plain);
    const std::string compressed = plain + ".bz2";
    const std::string twin = plain + ".hdf4";

    auto viewer = BareViewer();
    RecordingFeedback first;
    ASSERT_TRUE(viewer->LoadProduct(compressed, first));
    EXPECT_EQ(first.Decompressing, (std::vector<bool>{true, false}));
    EXPECT_TRUE(fs::exists(twin));
    EXPECT_FALSE(fs::exists(plain)) << "the output is renamed to the twin";
    EXPECT_EQ(viewer->Caption(), "Quorin - A2023.L3m_8D_CHL_chlor_a_9km.hdf4");
    EXPECT_EQ(viewer->Raster().Width(), 4320);

    // A fresh recorder, because the first one still holds the true and false of the first load.
    RecordingFeedback second;
    ASSERT_TRUE(viewer->LoadProduct(compressed, second));
    EXPECT_TRUE(second.Decompressing.empty()) << "the twin is reused";
}

TEST(CompressedProducts, TheExtensionIsRecognisedInAnyCase)
{
    TempDir dir;
    const std::string plain = dir.File("upper");
    WriteProduct(plain, SmallThreshold + 1);
    Compress(plain);
    // The twin's name is built by dropping the extension, so .BZ2 must come off just as .bz2 does
    // to give upper.hdf4.
    fs::rename(plain + ".bz2", plain + ".BZ2");
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(plain + ".BZ2", feedback));
    EXPECT_EQ(viewer->Caption(), "Quorin - upper.hdf4");
}

TEST(CompressedProducts, AStaleTwinIsDecompressedAgain)
{
    TempDir dir;
    const std::string plain = dir.File("renewed");
    const std::string twin = plain + ".hdf4";
    WriteProduct(plain, SmallThreshold + 1);
    Compress(plain);
    // A twin from an older download: another grid, an hour older.
    WriteProduct(twin, LargeThreshold + 1);
    // Written after the archive, the twin would count as current. Setting it an hour before the
    // archive's own time makes it stale whatever the clock says, and its larger grid would show as
    // a width of 8640 if it were used.
    SetModified(twin, fs::last_write_time(plain + ".bz2") - std::chrono::hours(1));
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(plain + ".bz2", feedback));
    EXPECT_FALSE(feedback.Decompressing.empty());
    EXPECT_EQ(viewer->Raster().Width(), 4320);
    EXPECT_EQ(fs::file_size(twin), SmallThreshold + 1);

    // The twin the first load made is current.
    RecordingFeedback again;
    ASSERT_TRUE(viewer->LoadProduct(plain + ".bz2", again));
    EXPECT_TRUE(again.Decompressing.empty()) << "the twin the first load made is reused";
    EXPECT_EQ(viewer->Raster().Width(), 4320);
}

TEST(CompressedProducts, AFailedDecompressionLeavesEverythingAsItWas)
{
    TempDir dir;
    const std::string good = dir.File("good.hdf");
    WriteProduct(good, SmallThreshold + 1);
    const std::string broken = dir.File("broken.bz2");
    std::ofstream(broken, std::ios::binary) << "this is not bzip2 data at all";
    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(good, feedback));
    const TColor before = PixelOf(*viewer, 10, 10);
    // Bad compressed data is reported by a message and a false return, not by an exception. The
    // old picture survives because decompression comes before anything of the shown product is
    // given up, unlike a failed open, which empties the raster.
    EXPECT_FALSE(viewer->LoadProduct(broken, feedback));
    EXPECT_EQ(feedback.Messages, std::vector<std::string>{"Error with file:  " + broken});
    EXPECT_EQ(feedback.Decompressing, (std::vector<bool>{true, false}));
    EXPECT_EQ(viewer->Caption(), "Quorin - good.hdf");
    EXPECT_EQ(viewer->Raster().Width(), 4320);
    EXPECT_EQ(PixelOf(*viewer, 10, 10), before);
    // A partial twin left here would be newer than the archive, and the next load could take it
    // for current.
    EXPECT_FALSE(fs::exists(dir.File("broken.hdf4")));
    EXPECT_EQ(feedback.Waits, 0);
}

TEST(ProductLoading, BoundaryLinesAreDrawnInGrey)
{
    TempDir dir;
    const std::string path = dir.File("lines.hdf");
    WriteProduct(path, SmallThreshold + 1);
    TProductDocument viewer(QUORIN_SOURCE_DIR "/data/Countries.dat");
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer.LoadProduct(path, feedback));
    int grey = 0;
    // Reads every third row to save time. The cells are all index 0, painted RGB 255, 51, 85, so
    // they add nothing to the count of grey pixels.
    for (int y = 0; y < viewer.Raster().Height(); y += 3)
        for (int x = 0; x < viewer.Raster().Width(); ++x)
            grey += viewer.Raster().Pixel(x, y) == clGray;
    EXPECT_GT(grey, 1000);
}

TEST(PointerPosition, NeedsADecodedProduct)
{
    TempDir dir;
    auto viewer = BareViewer();
    std::string text;
    EXPECT_FALSE(viewer->PositionText(100, 100, text));
    const std::string path = dir.File("p.hdf");
    WriteProduct(path, SmallThreshold + 1);
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(path, feedback));
    ASSERT_TRUE(viewer->PositionText(0, 0, text));
    // A cell is 360 / 4320 degrees wide, about 0.083, so naming pixels by their centre would give
    // 89.96°N here.
    EXPECT_EQ(text, "  Lat: 90.00°N  Lon: 180.00°W  ") << "pixels are named by their top left corner";
}
