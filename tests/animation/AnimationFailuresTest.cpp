// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimationFrames.h"
#include "AnimationWriter.h"
#include "FullDisk.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace quorin;

namespace {

namespace fs = std::filesystem;

// Checks that animation writers for GIF, WebM and MP4 fail with a usable reason and leave no stray
// file behind. The tests open a writer in a temporary folder of its own, provoke a refusal or a
// failed write, and read the reason from the exception nested in EAnimationFailed. The folder is
// examined only once the writer is destroyed, because an unfinished writer has until then to
// remove what it wrote. A finished file, by contrast, has to outlive its writer unchanged.
std::string ReasonOfFailure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAnimationFailed& failure) {
        try {
            // Throws the nested exception, if there is one, into the handler below; without one,
            // control falls through to "(no reason)".
            std::rethrow_if_nested(failure);
        } catch (const std::exception& reason) {
            return reason.what();
        }
        return "(no reason)";
    }
    // The bracketed answers contain none of the texts the tests search for, so a missing failure
    // cannot pass for the expected one.
    return "(no failure)";
}

bool FolderEmpty(const TempDir& folder)
{
    // A default-built iterator is the end, so the two are equal only when the folder has no entry
    // at all; a leftover temporary file counts as well.
    return fs::directory_iterator(folder.Path()) == fs::directory_iterator();
}

// Noise: no encoder squeezes it, so every frame adds kilobytes.
void FillNoise(TBitmap& bitmap, int width, int height, std::uint32_t seed)
{
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < 3 * width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after short
            // periods.
            pixel[x] = std::uint8_t(seed >> 24);
        }
    }
}

struct TNamedFormat { const char* name; TAnimationFormat format; };
const TNamedFormat Formats[] = {{"clip.gif", TAnimationFormat::Gif},
                                {"clip.webm", TAnimationFormat::WebM},
                                {"clip.mp4", TAnimationFormat::Mp4}};

} // namespace

TEST(AnimationFailures, RefusedBeforeAnythingIsWritten)
{
    constexpr TAnimationFormat Gif = TAnimationFormat::Gif, WebM = TAnimationFormat::WebM, Mp4 = TAnimationFormat::Mp4;
    struct Case { const char* name; TAnimationFormat format; TAnimationSettings settings; const char* reasonPart; };
    // Settings are width, height and frames a second. Each case breaks one rule, so the expected
    // part of the reason tells which check refused it: 65 is an odd width, 47 an odd height, and
    // 70000 exceeds the 16 bits GIF has for a size.
    const Case cases[] = {
        {"clip.webm", WebM, {65, 48, 10}, "even"},
        {"clip.mp4", Mp4, {64, 47, 10}, "even"},
        {"clip.gif", Gif, {0, 48, 10}, "no size"},
        {"clip.mp4", Mp4, {64, 0, 10}, "no size"},
        {"clip.gif", Gif, {70000, 48, 10}, "65535"},
        {"clip.gif", Gif, {64, 48, 0}, "1 to 30"},
        {"clip.webm", WebM, {64, 48, 31}, "1 to 30"},
        {"clip.mp4", Mp4, {64, 48, -1}, "1 to 30"},
        {"missing/clip.gif", Gif, {64, 48, 10}, "No such file or directory"},
        {"missing/clip.webm", WebM, {64, 48, 10}, "No such file or directory"},
        {"missing/clip.mp4", Mp4, {64, 48, 10}, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string reason = ReasonOfFailure([&] { OpenAnimation(folder.File(c.name), c.format, c.settings); });
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        EXPECT_TRUE(FolderEmpty(folder));
    }
}

TEST(AnimationFailures, NothingIsLeftWithoutFinish)
{
    for (const auto& [name, format] : Formats) {
        SCOPED_TRACE(name);
        TempDir folder;
        {
            // The inner block destroys the writer, never finished, before the folder is looked at.
            auto writer = OpenAnimation(folder.File(name), format, {64, 48, 10});
            TBitmap frame;
            FillSolid(frame, 64, 48, {10, 20, 30});
            writer->AddFrame(frame);
            writer->AddFrame(frame);
            // A frame of another size is refused and spoils nothing.
            TBitmap wrong;
            FillSolid(wrong, 32, 48, {10, 20, 30});
            const std::string reason = ReasonOfFailure([&] { writer->AddFrame(wrong); });
            EXPECT_NE(reason.find("32x48"), std::string::npos) << reason;
        }
        EXPECT_TRUE(FolderEmpty(folder));
    }
}

TEST(AnimationFailures, AFailedWriteHasTheSystemsReasonAndLeavesNothing)
{
    for (const auto& [name, format] : Formats) {
        SCOPED_TRACE(name);
        TempDir folder;
        std::string reason;
        {
            auto writer = OpenAnimation(folder.File(name), format, {128, 96, 10});
            // Set after the writer is opened, so that opening succeeds, and lifted before the
            // writer is destroyed, as locals go in reverse order. One raw frame is 128 * 96 * 3 =
            // 36864 bytes, well over the limit.
            const TFileSizeLimit limit(4096);
            reason = ReasonOfFailure([&] {
                TBitmap frame;
                for (std::uint32_t i = 0; i < 8; ++i) {
                    // A new seed for each frame keeps an encoder from saving space by reusing the
                    // frame before.
                    FillNoise(frame, 128, 96, i);
                    writer->AddFrame(frame);
                }
                // An encoder may hold frames back, so the failure may show only here; Finish is
                // therefore part of the same action.
                writer->Finish();
            });
        }
        EXPECT_NE(reason.find("File too large"), std::string::npos) << reason;
        EXPECT_TRUE(FolderEmpty(folder));
    }
}

TEST(AnimationFailures, AFinishedWriterTakesNothingMoreAndKeepsItsFile)
{
    for (const auto& [name, format] : Formats) {
        SCOPED_TRACE(name);
        TempDir folder;
        const std::string path = folder.File(name);
        auto writer = OpenAnimation(path, format, {64, 48, 10});
        TBitmap frame;
        FillSolid(frame, 64, 48, {10, 20, 30});
        writer->AddFrame(frame);
        writer->Finish();
        // Noted before the refused calls, to show that neither they nor the writer's destruction
        // touch the finished file.
        const auto size = fs::file_size(path);
        EXPECT_NE(ReasonOfFailure([&] { writer->AddFrame(frame); }).find("finished"), std::string::npos);
        EXPECT_NE(ReasonOfFailure([&] { writer->Finish(); }).find("finished"), std::string::npos);
        writer.reset();
        EXPECT_EQ(fs::file_size(path), size);
    }
}

// giflib writes each block as it is made, so a full disk shows in the very
// frame; the file must not be finished from what was left of it, though
// the disk has room again.
TEST(AnimationFailures, AFrameThatFailedToBeWrittenSpoilsTheFile)
{
    TempDir folder;
    const std::string path = folder.File("clip.gif");
    auto writer = OpenAnimation(path, TAnimationFormat::Gif, {128, 96, 10});
    TBitmap frame;
    FillNoise(frame, 128, 96, 1);
    {
        const TFileSizeLimit limit(4096);
        EXPECT_NE(ReasonOfFailure([&] { writer->AddFrame(frame); }).find("File too large"), std::string::npos);
    }
    // The limit is gone by now, so a failure here comes from the earlier frame. Any reason will
    // do, as long as Finish does not succeed.
    EXPECT_NE(ReasonOfFailure([&] { writer->Finish(); }), "(no failure)");
    writer.reset();
    EXPECT_TRUE(FolderEmpty(folder));
}
