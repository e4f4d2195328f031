// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimationFrames.h"
#include "AnimationWriter.h"
#include "GifPalette.h"
#include "TempDir.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

using namespace quorin;

namespace {

namespace fs = std::filesystem;

// Each colour is led by a different channel, so swapped channels or frames in the wrong order
// cannot pass: 200, 30, 40 with red and blue exchanged is off by 160, far past any tolerance used
// here.
const TRgb SolidColours[] = {{200, 30, 40}, {20, 180, 60}, {40, 50, 210}};

// Three solid frames, then one gradient of far more than 256 colours; the
// file must not show before Finish, and only it remains after.
void WriteClip(const TempDir& folder, const std::string& path, TAnimationFormat format,
               const TAnimationSettings& settings)
{
    auto writer = OpenAnimation(path, format, settings);
    // One bitmap is refilled for every frame, so a writer that kept hold of it instead of taking
    // its pixels in AddFrame would end with wrong colours in the earlier frames.
    TBitmap frame;
    for (const TRgb& colour : SolidColours) {
        FillSolid(frame, settings.Width, settings.Height, colour);
        writer->AddFrame(frame);
    }
    FillGradient(frame, settings.Width, settings.Height);
    writer->AddFrame(frame);
    EXPECT_FALSE(fs::exists(path));
    writer->Finish();
    EXPECT_TRUE(fs::exists(path));
    // Counts every entry of the folder, so the caller must pass a fresh one for each clip. The
    // writer is still alive here: its temporary has to be gone once Finish returns, not when the
    // writer is destroyed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1)
        << "a temporary was left beside the file";
}

// Has ffprobe decode the first video stream, as -count_frames needs to fill nb_read_frames, and
// splits its key=value lines into a map. If the command yields nothing the map is empty, and the
// caller's comparisons fail.
std::map<std::string, std::string> Probe(const std::string& path)
{
    std::istringstream lines(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                           "stream=codec_name,width,height,nb_read_frames,r_frame_rate "
                                           "-of default=noprint_wrappers=1 " + Quoted(path)));
    std::map<std::string, std::string> fields;
    // A line such as "width=64" becomes fields["width"] = "64"; a line without an equals sign is
    // skipped.
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    return fields;
}

// The decoded frames, each as rows of red, green and blue bytes.
std::vector<std::string> DecodedFrames(const std::string& path, int width, int height)
{
    const std::string pixels = CommandOutput("ffmpeg -v error -i " + Quoted(path) + " -f rawvideo -pix_fmt rgb24 -");
    // The raw output has no headers or row padding, so the size alone marks where frames begin: 64
    // by 48 pixels make 9216 bytes, and four frames 36864.
    const std::size_t frameBytes = std::size_t(width) * std::size_t(height) * 3;
    std::vector<std::string> frames;
    // An incomplete frame at the end is dropped, so a cut-off stream shows as a missing frame in
    // the caller's count.
    for (std::size_t start = 0; start + frameBytes <= pixels.size(); start += frameBytes)
        frames.push_back(pixels.substr(start, frameBytes));
    return frames;
}

// Turns the bitmap's blue, green, red order into the red, green, blue of DecodedFrames, so that
// QuarterMean can read both. Going through ScanLine for each row keeps any row padding out of the
// result.
std::string RgbOf(const TBitmap& bitmap)
{
    std::string rgb;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
            rgb += char(pixel[2]);
            rgb += char(pixel[1]);
            rgb += char(pixel[0]);
        }
    return rgb;
}

// The mean red, green and blue of one quarter of a frame (0 top left, 1 top
// right, 2 bottom left, 3 bottom right): a picture turned upside down or
// mirrored keeps its mean, not its quarters.
std::array<double, 3> QuarterMean(const std::string& rgb, int width, int height, int quarter)
{
    // For a 64 by 48 frame, quarter 3 starts at 32, 24. With an odd size the last column or row
    // belongs to no quarter, and both sizes must be at least 2 or the division below is by zero.
    const int x0 = quarter % 2 * (width / 2), y0 = quarter / 2 * (height / 2);
    std::array<double, 3> sum{};
    for (int y = y0; y < y0 + height / 2; ++y)
        for (int x = x0; x < x0 + width / 2; ++x)
            for (int channel = 0; channel < 3; ++channel)
                sum[channel] += static_cast<std::uint8_t>(rgb[std::size_t((y * width + x) * 3 + channel)]);
    for (double& channel : sum)
        channel /= double(width / 2) * double(height / 2);
    return sum;
}

// How far a video's mean colour may stray: the 4:2:0 studio-range round
// trip and the lossy encoders move a flat colour by a few levels at most.
constexpr double VideoMeanTolerance = 8.0;

} // namespace

TEST(AnimationFiles, CarryTheirCodecSizeFrameCountAndRate)
{
    constexpr TAnimationFormat Gif = TAnimationFormat::Gif, WebM = TAnimationFormat::WebM, Mp4 = TAnimationFormat::Mp4;
    struct Case { const char* name; TAnimationFormat format; int width, height, fps; const char* codec; };
    // The names mix upper and lower case to show that the spelling of the extension does not
    // matter. Only a GIF gets an odd size; the video sizes are even, as 4:2:0 keeps one colour
    // sample for each two by two pixels.
    const Case cases[] = {
        {"clip.gif", Gif, 64, 48, 10, "gif"},  {"CLIP.GIF", Gif, 33, 17, 25, "gif"},
        {"clip.webm", WebM, 64, 48, 10, "vp9"}, {"Clip.WebM", WebM, 32, 16, 1, "vp9"},
        {"clip.mp4", Mp4, 64, 48, 25, "h264"}, {"clip.MP4", Mp4, 34, 18, 30, "h264"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string path = folder.File(c.name);
        WriteClip(folder, path, c.format, {c.width, c.height, c.fps});
        // Not const, because operator[] inserts an empty string for a field ffprobe did not
        // report, which then fails its comparison.
        auto fields = Probe(path);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["width"], std::to_string(c.width));
        EXPECT_EQ(fields["height"], std::to_string(c.height));
        EXPECT_EQ(fields["nb_read_frames"], "4");
        // A GIF has delays, not a rate: they are read back below.
        if (std::string(c.codec) == "gif")
            continue;
        // ffprobe writes the rate as a fraction, so 25 frames per second read "25/1".
        EXPECT_EQ(fields["r_frame_rate"], std::to_string(c.fps) + "/1");
        const auto frames = DecodedFrames(path, c.width, c.height);
        // Must stop the test on failure, since the loop below indexes four frames.
        ASSERT_EQ(frames.size(), 4u);
        TBitmap gradient;
        FillGradient(gradient, c.width, c.height);
        const std::string expectedGradient = RgbOf(gradient);
        for (std::size_t i = 0; i < 4; ++i)
            for (int quarter = 0; quarter < 4; ++quarter) {
                SCOPED_TRACE("frame " + std::to_string(i) + ", quarter " + std::to_string(quarter));
                const auto got = QuarterMean(frames[i], c.width, c.height, quarter);
                // A solid frame expects the same mean in all quarters; the gradient shows the
                // orientation. At 64 by 48 its red averages 62 on the left and 190 on the right,
                // its green 46 above and 142 below, so a flip goes far beyond the tolerance.
                const std::array<double, 3> expected =
                    i < 3 ? std::array<double, 3>{double(SolidColours[i].Red), double(SolidColours[i].Green),
                                                  double(SolidColours[i].Blue)}
                          : QuarterMean(expectedGradient, c.width, c.height, quarter);
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(got[channel], expected[channel], VideoMeanTolerance) << "channel " << channel;
            }
    }
}

namespace {

// Reads a whole GIF into memory and closes it at the end of the scope. Gif is null if opening or
// reading failed, so tests check it first; the images and colour tables reached through it live no
// longer than the reader.
struct TGifReader {
    explicit TGifReader(const std::string& path)
    {
        int error = 0;
        Gif = DGifOpenFileName(path.c_str(), &error);
        // DGifSlurp fills SavedImages and ImageCount, which the tests read. If it fails the handle
        // is closed here and cleared, so that the destructor does not close it again.
        if (Gif && DGifSlurp(Gif) != GIF_OK) {
            DGifCloseFile(Gif, &error);
            Gif = nullptr;
        }
    }
    ~TGifReader()
    {
        if (Gif)
            DGifCloseFile(Gif, nullptr);
    }
    GifFileType* Gif = nullptr;
};

// Looks for the looping extension among the blocks stored ahead of the first image. It spans two
// blocks: the application name, then a byte of 1 and a 16-bit repeat count, where 0 means without
// end. Any other count gives false at once.
bool LoopsForever(const SavedImage& first)
{
    // Stops one short of the end because each step also reads the following block; with no blocks
    // or a single one the result is false.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
            return next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
    return false;
}

TRgb DecodedPixel(const GifFileType* gif, int frame, int x, int y)
{
    const SavedImage& image = gif->SavedImages[frame];
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    // RasterBits holds one table index per pixel, row after row in the image's own width; x and y
    // count from the image's corner, not the screen's.
    const GifColorType colour = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
    return {colour.Red, colour.Green, colour.Blue};
}

// Half a step of the coarsest axis of the fixed colour cube (6 levels).
constexpr int CubeTolerance = 26;

} // namespace

TEST(GifAnimation, LoopsAndKeepsTheExactColoursOfFramesThatHaveFew)
{
    TempDir folder;
    const std::string path = folder.File("clip.gif");
    constexpr int Width = 40, Height = 30;
    WriteClip(folder, path, TAnimationFormat::Gif, {Width, Height, 10});
    TGifReader reader(path);
    ASSERT_NE(reader.Gif, nullptr);
    // SavedImages is indexed up to 3 below, so a wrong count must end the test here.
    ASSERT_EQ(reader.Gif->ImageCount, 4);
    EXPECT_TRUE(LoopsForever(reader.Gif->SavedImages[0]));
    TBitmap gradient;
    FillGradient(gradient, Width, Height);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const SavedImage& image = reader.Gif->SavedImages[frame];
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr) << "each frame has its own table";
        // A GIF table holds a power of two entries and at least 2, so even a single colour takes
        // two.
        if (frame < 3) {
            EXPECT_EQ(image.ImageDesc.ColorMap->ColorCount, 2) << "one colour: the smallest table";
        }
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const TRgb got = DecodedPixel(reader.Gif, frame, x, y);
                if (frame < 3) {
                    ASSERT_EQ(got.Red, SolidColours[frame].Red);
                    ASSERT_EQ(got.Green, SolidColours[frame].Green);
                    ASSERT_EQ(got.Blue, SolidColours[frame].Blue);
                    continue;
                }
                // The 40 by 30 gradient has 1200 different colours, more than a table can hold, so
                // it is compared within the cube's tolerance and not exactly.
                const std::uint8_t* bgr = gradient.ScanLine(y) + 3 * x;
                ASSERT_NEAR(got.Red, bgr[2], CubeTolerance);
                ASSERT_NEAR(got.Green, bgr[1], CubeTolerance);
                ASSERT_NEAR(got.Blue, bgr[0], CubeTolerance);
            }
    }
}

TEST(GifAnimation, DelaysAddUpToTheRunningTimeAtEveryRate)
{
    constexpr int Frames = 7;
    // GIF delays are whole hundredths of a second. Rates of 1 and 10 divide 100 evenly, while 3,
    // 7, 24 and 30 leave a remainder that the writer has to spread over the frames.
    for (const int fps : {1, 3, 7, 10, 24, 30}) {
        SCOPED_TRACE("fps " + std::to_string(fps));
        TempDir folder;
        const std::string path = folder.File("clip.gif");
        {
            auto writer = OpenAnimation(path, TAnimationFormat::Gif, {8, 6, fps});
            TBitmap frame;
            for (int i = 0; i < Frames; ++i) {
                FillSolid(frame, 8, 6, {i * 30, 0, 0});
                writer->AddFrame(frame);
            }
            writer->Finish();
        }
        TGifReader reader(path);
        ASSERT_NE(reader.Gif, nullptr);
        ASSERT_EQ(reader.Gif->ImageCount, Frames);
        int total = 0;
        for (int i = 0; i < Frames; ++i) {
            GraphicsControlBlock control{};
            // Fails when a frame has no graphics control block, so every frame must carry its own
            // delay.
            ASSERT_EQ(DGifSavedExtensionToGCB(reader.Gif, i, &control), GIF_OK);
            // Each delay is the exact value rounded down or up: at 30 frames per second, 3 or 4
            // hundredths.
            EXPECT_LT(std::abs(control.DelayTime - 100.0 / fps), 1.0) << "frame " << i;
            total += control.DelayTime;
        }
        // Catches rounding that piles up: at 3 frames per second seven frames last 233 hundredths,
        // whereas seven equal delays of 33 would give 231.
        EXPECT_EQ(total, int(std::lround(Frames * 100.0 / fps)));
    }
}

TEST(GifPalette, KeepsUpTo256ColoursExactlyAndQuantisesMore)
{
    struct Case { int colours, tableSize; bool exact; };
    // The table grows to the next power of two, so 3 colours take 4 entries and 129 take 256. 256
    // and 257 sit on either side of the step from exact to quantised.
    const Case cases[] = {{1, 2, true}, {2, 2, true}, {3, 4, true}, {129, 256, true}, {256, 256, true},
                          {257, 256, false}, {4096, 256, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours");
        // Colours spread over the whole cube, each twice, so that a repeat
        // must find its first index again.
        TBitmap bitmap;
        bitmap.SetSize(c.colours, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.colours; ++x) {
                std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                // The factor is odd, so the low 16 bits, which become blue and green, differ for
                // every x below 65536 and each column has its own colour. For x = 1 the product
                // 40503 gives blue 55 and green 158.
                const std::uint32_t v = std::uint32_t(x) * 40503u;
                pixel[0] = std::uint8_t(v);
                pixel[1] = std::uint8_t(v >> 8);
                pixel[2] = std::uint8_t(x);
            }
        const TGifFrame frame = MakeGifFrame(bitmap);
        EXPECT_EQ(frame.Exact, c.exact);
        EXPECT_EQ(int(frame.Colours.size()), c.tableSize);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < c.colours; ++x) {
                const std::uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
                // Indices are packed row by row with no padding, so row 1 starts at c.colours.
                const TGifColour got = frame.Colours[frame.Indices[std::size_t(y * c.colours + x)]];
                const int tolerance = c.exact ? 0 : CubeTolerance;
                ASSERT_NEAR(got.Red, pixel[2], tolerance) << x << "," << y;
                ASSERT_NEAR(got.Green, pixel[1], tolerance) << x << "," << y;
                ASSERT_NEAR(got.Blue, pixel[0], tolerance) << x << "," << y;
            }
    }
}
