// SPDX-License-Identifier: GPL-3.0-or-later
#include "../animation/AnimationFrames.h"
#include "AnimateCommand.h"
#include "Bitmap.h"
#include "CommandLine.h"
#include "DateStamp.h"
#include "FrameLegend.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "ProductModel.h"
#include "ProductOpening.h"
#include "RenderCommand.h"
#include "StreamFeedback.h"
#include "ViewPresets.h"
#include "ZelMapping.h"
#include "TempDir.h"

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// Runs --animate inside the test process, through ParseCommandLine and the command's Run, and
// decodes the written files with the ffmpeg and ffprobe programs, which must be installed. The
// fixture lays out a folder of three products with successive dates; its frames are compared pixel
// by pixel with what RenderProduct, FrameLegendPicture and DrawDateStamp give for the same
// product. The failure tests look at the status, the message and what is left on disk: status 1
// means that no frame could be made, 2 that the arguments are wrong.
struct Outcome {
    int status;
    std::string errors;
};

// As the program runs it: arguments that do not parse are status 2.
Outcome Animate(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"--animate"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const TCommandLine line = ParseCommandLine(words);
    if (!line.Error.empty())
        return {2, line.Error};
    std::ostringstream out, errors;
    const int status = line.Command->Run(line, out, errors);
    // The command must leave standard output empty. A breach is recorded against the running test,
    // and the outcome is still returned.
    EXPECT_EQ(out.str(), "");
    return {status, errors.str()};
}

// A 9 km float product whose northernmost 200 rows hold `value`, enough
// for a small view to show it; the rest is zero.
void WriteFloatProduct(const std::string& path, float value)
{
    std::vector<std::uint8_t> cells;
    // A row's 4320 cells span 360 degrees, 12 to a degree, so this writes 200 whole rows, 864,000
    // floats.
    for (int i = 0; i < 200 * 4320; ++i)
        AppendBigEndianFloat(cells, value);
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
}

// The dates go into two global attributes, as a name like global.nc carries none. The raw products
// are written without a date, so theirs can only come from names such as A2003001, year and day of
// year.
void WriteNetCdf(const std::string& path, const std::string& start, const std::string& end)
{
    // The lambda is called on the spot, so that Globals is set before the grid reaches Write.
    nf::Write(path, [&] {
        nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, {0.05, 0.3, 1, 3, 10, 0.02, -32767, 30},
                                        {nf::Number("_FillValue", NC_FLOAT, {-32767})}});
        file.Globals = {nf::Text("time_coverage_start", start), nf::Text("time_coverage_end", end)};
        return file;
    }());
}

// The frames of an animation, decoded by the system's tools as PNGs.
std::vector<QImage> Frames(const std::string& animation, const fs::path& folder)
{
    // The folder has to be new or empty, since frames left from another animation would be counted
    // too.
    fs::create_directory(folder);
    // With -vsync 0 ffmpeg neither repeats nor drops frames to keep a rate, so there is one PNG
    // for each frame stored. 2>&1 brings its complaints into the output, which must be empty.
    const std::string command = "ffmpeg -v error -nostdin -i " + Quoted(animation) + " -vsync 0 " +
                                Quoted((folder / "frame%03d.png").string()) + " 2>&1";
    EXPECT_EQ(CommandOutput(command), "");
    std::vector<QImage> frames;
    // ffmpeg numbers from 001, and the loop ends at the first number that has no file. The zeros
    // added here, two below 10 and one from there on, fit names up to frame 99. The conversion to
    // RGB888 gives the three bytes per pixel, red first, that the comparisons index.
    for (int i = 1; fs::exists(folder / ("frame" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".png")); ++i)
        frames.push_back(QImage(QString::fromStdString(
                                    (folder / ("frame" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".png"))
                                        .string()))
                             .convertToFormat(QImage::Format_RGB888));
    return frames;
}

// Right and Bottom lie just outside the box, as in the loops over its pixels.
bool Inside(const TRect& box, int x, int y)
{
    return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
}

// A folder of one variable in the three forms of a product, a day each.
class AnimateFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(Folder);
        WriteFloatProduct(Raw, 0.5f);
        const std::string plain = (Folder / "A2003002.L3m_DAY_CHL_chlor_a_9km").string();
        WriteFloatProduct(plain, 5.0f);
        // bzip2 removes its input once the .bz2 is written, so the folder keeps only the file that
        // Compressed names. If it fails, the assertion keeps the test body from running.
        ASSERT_EQ(std::system(("bzip2 -1 '" + plain + "'").c_str()), 0);
        WriteNetCdf(Global, "2003-01-03T00:00:00.000Z", "2003-01-10T23:59:59.000Z");
    }

    // The paths below are initialised in the order of declaration, each from Dir or Folder, so
    // this order has to stay.
    TempDir Dir;
    const fs::path Folder = Dir.Path() / "products";
    const std::string Raw = (Folder / "A2003001.L3m_DAY_CHL_chlor_a_9km").string();
    const std::string Compressed = (Folder / "A2003002.L3m_DAY_CHL_chlor_a_9km.bz2").string();
    const std::string Global = (Folder / "global.nc").string();
};

} // namespace

TEST(DateStamp, TheFirstAndLastDayOrTheOneDay)
{
    struct Case {
        TTimeCoverage time;
        std::string text;
    };
    // Times are seconds since 1970 in UTC, and the end belongs to the span. 1057017600 + 31 *
    // 86400 - 1 = 1059695999 is the last second of 31 July, while 1072915200, the first second of
    // 1 January, already counts as that day.
    const std::vector<Case> cases = {
        {{1057017600, 1059695999}, "2003-07-01 to 2003-07-31"},
        {{1057017600, 1057103999}, "2003-07-01"},
        {{1057017600, 1057017600}, "2003-07-01"},
        {{1072828800, 1072915200}, "2003-12-31 to 2004-01-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateStampText(c.time), c.text);
    }
}

// Each frame is the picture --render draws of its product with the same
// options, but for the stamp's box, which holds the dates.
TEST_F(AnimateFolder, AFrameForEachProductAsRenderDrawsItWithItsDatesStamped)
{
    const std::string gif = Dir.File("out.gif");
    const Outcome o = Animate({gif, "--size", "160x240", "--projection", "mercator", Folder.string()});
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.errors, "");
    // The compressed product must be read without an unpacked copy staying beside it, where a
    // later run over the folder could pick it up.
    EXPECT_FALSE(fs::exists(Folder / "A2003002.L3m_DAY_CHL_chlor_a_9km.hdf4")) << "batch reads leave no twin";
    const std::vector<QImage> frames = Frames(gif, Dir.Path() / "frames");
    ASSERT_EQ(frames.size(), 3u);

    struct Case {
        std::string product, dates;
    };
    // In order of date, which the frames must follow too, since frame i is compared with case i; a
    // directory listing promises no order of its own.
    const std::vector<Case> cases = {
        {Raw, "2003-01-01"}, {Compressed, "2003-01-02"}, {Global, "2003-01-03 to 2003-01-10"}};
    // Has to match the --size and --projection passed to the command above.
    TRenderRequest view;
    view.Spec.Preset = TViewPreset::Mercator;
    view.Width = 160;
    view.Height = 240;
    view.Reprojected = true;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].product);
        const std::string png = Dir.File("render" + std::to_string(i) + ".png");
        std::ostringstream errors;
        ASSERT_EQ(RenderProduct(png, cases[i].product, errors, {}, view), 0) << errors.str();
        const QImage rendered = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB888);
        TBitmap blank;
        blank.SetSize(160, 240);
        // Drawn on an empty bitmap only to learn the box it covers, which is taken anew for each
        // product because the text differs in length.
        const TRect box = DrawDateStamp(blank, cases[i].dates);
        // The frame's legend: titled, in the place the frame's view leaves it.
        std::ostringstream readErrors;
        TStreamFeedback feedback(readErrors);
        const std::optional<TOpenedProduct> opened = OpenWhole(cases[i].product, {}, feedback);
        ASSERT_TRUE(opened) << readErrors.str();
        const TRgbaPicture legend = FrameLegendPicture(*opened->Read.Model, {});
        TMapping mapping;
        SetUpViewMapping(mapping, view.Spec, 160, 240);
        // The legend's place depends on the mapped view and on the stamp's box, so both have to be
        // known first.
        const TRect legendBox = FrameLegendPlace(mapping, {160, 240}, {legend.Width, legend.Height}, box);
        const QImage& frame = frames[i];
        ASSERT_EQ(frame.size(), rendered.size());
        // Each pixel goes into one count: the legend's box is tested first, then the stamp's, and
        // the rest falls to differing.
        int differing = 0, stamped = 0, legendMismatch = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const uchar* got = frame.constScanLine(y) + 3 * x;
                const bool same = std::equal(got, got + 3, rendered.constScanLine(y) + 3 * x);
                if (Inside(legendBox, x, y)) {
                    const std::uint8_t* want = legend.Pixels.data() +
                                               (std::size_t(y - legendBox.Top) * legend.Width + (x - legendBox.Left)) * 4;
                    // The legend has four bytes per pixel, the last its alpha. Where alpha is 0
                    // the frame must show the rendered picture beneath; elsewhere it must show the
                    // legend's own colour.
                    legendMismatch += want[3] == 0 ? (same ? 0 : 1) : (std::equal(got, got + 3, want) ? 0 : 1);
                } else
                    (Inside(box, x, y) ? stamped : differing) += same ? 0 : 1;
            }
        EXPECT_EQ(legendMismatch, 0);
        // Equality is exact, so the GIF has to keep each colour unchanged, although a colour table
        // of that format holds at most 256.
        EXPECT_EQ(differing, 0);
        // At least one pixel must differ from the plain render, or no stamp was drawn; what it
        // says is checked next.
        EXPECT_GT(stamped, 0);
        // The stamp is the one of the product's dates.
        TBitmap expected;
        // The stamp is drawn here over a blank bitmap but in the frame over the map, so comparing
        // the whole box also requires it to cover what lies beneath.
        expected.SetSize(160, 240);
        DrawDateStamp(expected, cases[i].dates);
        int textMismatch = 0;
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x) {
                const std::uint8_t* want = expected.ScanLine(y) + 3 * x; // blue, green, red
                const uchar* got = frame.constScanLine(y) + 3 * x;
                // TBitmap keeps blue first and the frame red first, hence the crossed indices.
                textMismatch += got[0] == want[2] && got[1] == want[1] && got[2] == want[0] ? 0 : 1;
            }
        EXPECT_EQ(textMismatch, 0);
    }
}

// A product that fails is named with its reason and left out; with no frame
// at all the status is 1 and nothing is left behind.
TEST_F(AnimateFolder, FailingProductsAreSkippedAndWithoutAFrameNothingIsWritten)
{
    // Takes the place and the day of the compressed product, so the failure falls between two good
    // frames, but is written with a size of 4000 instead of FloatSmallGridSize.
    const std::string cut = (Folder / "A2003002.L3m_DAY_CHL_chlor_a_9km").string();
    fs::remove(Compressed);
    WriteProduct(cut, 4000);
    const std::string damaged = (Folder / "damaged.nc").string();
    // The signature of a classic NetCDF file, followed by bytes that make no header. The temporary
    // stream closes at the end of the statement, so the file is complete before it is read.
    std::ofstream(damaged, std::ios::binary) << std::string("CDF\x01", 4) << std::string(100, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> products;
        int status;
        std::size_t frames;
    };
    const std::vector<Case> cases = {
        {"a cut product between two good ones", {Folder.string()}, 0, 2},
        {"only failures", {cut, damaged}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes into a directory of its own, so whatever is found there comes from that
        // run. The names hold spaces, which the output path must survive.
        const fs::path out = Dir.Path() / c.name;
        fs::create_directory(out);
        const std::string gif = (out / "out.gif").string();
        std::vector<std::string> arguments{gif, "--size", "64x48"};
        arguments.insert(arguments.end(), c.products.begin(), c.products.end());
        const Outcome o = Animate(arguments);
        EXPECT_EQ(o.status, c.status) << o.errors;
        // Both bad products must be named in both cases, even when the run succeeds with the other
        // two.
        EXPECT_NE(o.errors.find(cut), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.find("damaged.nc"), std::string::npos) << o.errors;
        // Counted before Frames is called, as that adds a folder of its own here.
        std::size_t left = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out))
            ++left;
        if (c.frames == 0) {
            EXPECT_EQ(left, 0u) << "no animation and no temporary";
            continue;
        }
        EXPECT_EQ(left, 1u);
        EXPECT_EQ(Frames(gif, out / "frames").size(), c.frames);
    }
}

TEST_F(AnimateFolder, ArgumentsThatMakeNoSenseAreStatusTwo)
{
    const std::string empty = Dir.File("empty");
    fs::create_directory(empty);
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The ending counts in either case, as out.MP4 shows. 8192x4368 is 512 by 273 blocks of 16
    // pixels, 139,776 in all, one row of blocks more than the 139,264 that H.264 allows at its
    // highest levels. For --fps, 0 and 31 are refused, while 30 is accepted at the end of this
    // test.
    const std::vector<Case> cases = {
        {{Dir.File("out.png"), Folder.string()}, "writes a .gif, .webm or .mp4 file"},
        {{Dir.File("out"), Folder.string()}, "writes a .gif, .webm or .mp4 file"},
        {{Dir.File("out.webm"), "--size", "161x240", Folder.string()}, "sizes must be even"},
        {{Dir.File("out.MP4"), "--size", "160x241", Folder.string()}, "sizes must be even"},
        {{Dir.File("out.mp4"), "--size", "16384x16384", Folder.string()}, "H.264 video holds frames of"},
        {{Dir.File("out.mp4"), "--size", "8192x4368", Folder.string()}, "H.264 video holds frames of"},
        {{Dir.File("out.webm"), "--size", "16384x16384", Folder.string()}, "VP9 video holds frames of"},
        {{Dir.File("out.gif"), "--fps", "0", Folder.string()}, "--fps takes a whole number"},
        {{Dir.File("out.gif"), "--fps", "31", Folder.string()}, "--fps takes a whole number"},
        {{Dir.File("out.gif"), "--fps", "2.5", Folder.string()}, "--fps takes a whole number"},
        {{Dir.File("out.gif"), Folder.string(), "--fps"}, "--fps needs"},
        {{Dir.File("out.gif")}, "--animate takes OUT and a FOLDER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back() + " " + c.error);
        const Outcome o = Animate(c.arguments);
        EXPECT_EQ(o.status, 2) << o.errors;
        EXPECT_NE(o.errors.find(c.error), std::string::npos) << o.errors;
    }
    // A folder without a dated product writes no frame: a failure, not a
    // wrong command.
    const Outcome nothing = Animate({Dir.File("out.gif"), empty});
    EXPECT_EQ(nothing.status, 1) << nothing.errors;
    EXPECT_NE(nothing.errors.find("no dated product"), std::string::npos) << nothing.errors;
    // The two entries are the products folder and the empty one. This has to come before the
    // odd-sized GIF below, which does leave a file.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(Dir.Path()), {}).size(), 2u) << "nothing written";
    // An odd size is a GIF's own.
    EXPECT_EQ(Animate({Dir.File("odd.gif"), "--size", "41x31", "--fps", "30", Raw}).status, 0);
}

TEST_F(AnimateFolder, AWebmIsVp9WithAFrameForEachProduct)
{
    const std::string webm = Dir.File("out.webm");
    const Outcome o = Animate({webm, "--size", "96x64", Folder.string()});
    ASSERT_EQ(o.status, 0) << o.errors;
    // -count_frames decodes the stream and counts what comes out instead of relying on the
    // container's figures, and csv=p=0 prints the bare values on one line.
    const std::string probe = CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                            "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
                                            Quoted(webm));
    EXPECT_EQ(probe, "vp9,96,64,3\n");
}

// A variable without the fixed chlorophyll scale is drawn on the first
// product's display range in every frame: the same value keeps its colour,
// and the legend its labels, though the second product states a range twice
// as wide.
TEST(AnimateScale, EveryFrameTakesTheFirstProductsDisplayRange)
{
    TempDir dir;
    const fs::path folder = dir.Path() / "products";
    fs::create_directory(folder);
    // All cells hold 5. The first file states the range 0 to 10, the second 0 to 20, so on its own
    // range the value would sit halfway up the first scale but only a quarter up the second, and
    // the colours would differ.
    for (const int day : {1, 2}) {
        nf::File file = nf::Grid(2, 4, {"sst", NC_FLOAT, {}, std::vector<double>(8, 5),
                                        {nf::Number("display_min", NC_FLOAT, {0}),
                                         nf::Number("display_max", NC_FLOAT, {10.0 * day})}});
        const std::string date = "2003-01-0" + std::to_string(day);
        file.Globals = {nf::Text("time_coverage_start", date + "T00:00:00Z"),
                        nf::Text("time_coverage_end", date + "T23:59:59Z")};
        nf::Write((folder / (date + ".nc")).string(), file);
    }
    const std::string gif = dir.File("out.gif");
    const Outcome o = Animate({gif, "--size", "200x400", "--variable", "sst", folder.string()});
    ASSERT_EQ(o.status, 0) << o.errors;
    const std::vector<QImage> frames = Frames(gif, dir.Path() / "frames");
    ASSERT_EQ(frames.size(), 2u);
    TBitmap blank;
    blank.SetSize(200, 400);
    // The first date's box masks both frames, so the second date, which has as many characters,
    // must take no more room.
    const TRect box = DrawDateStamp(blank, "2003-01-01");
    int differing = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            if (!Inside(box, x, y))
                differing += std::equal(frames[0].constScanLine(y) + 3 * x, frames[0].constScanLine(y) + 3 * x + 3,
                                        frames[1].constScanLine(y) + 3 * x)
                                 ? 0
                                 : 1;
    EXPECT_EQ(differing, 0);
}
