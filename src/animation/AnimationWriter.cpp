// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimationWriter.h"

#include "GifAnimation.h"
#include "VideoAnimation.h"

#include "Bitmap.h"

namespace quorin {

namespace {

// GIF sizes are 16-bit; the video encoders take far more, but a frame that
// large is no view anyway.
constexpr std::int32_t MaximumSide = 65535;

// The highest levels of the two codecs (H.264 6.2, VP9 6.2).
constexpr std::int64_t H264Macroblocks = 139264;
// 8 x 139,264 is 1,114,112, whose root is about 1,055.5; rounded down, 1,055 blocks make 16,880
// pixels.
constexpr std::int64_t H264SideMacroblocks = 1055; // the square root of 8 x the frame's macroblocks
constexpr std::int64_t Vp9Pixels = 35651584;
constexpr std::int64_t Vp9Side = 16384;

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// Gives the first problem found, or an empty string. Both limits of a codec are inclusive and both
// are needed: a 20,000 x 16 frame has only 1,250 blocks, but is too wide for H.264.
std::string VideoSizeProblem(TAnimationFormat format, std::int32_t width, std::int32_t height)
{
    // Half-resolution colour needs whole pairs of pixels both ways.
    if (width % 2 != 0 || height % 2 != 0)
        return "A video's width and height must be even, not " + SizeText(width, height);
    if (format == TAnimationFormat::Mp4) {
        // A partly filled block counts whole: 1920x1080 is 120 x 68 blocks, as 1,080 / 16 is 67.5.
        // The 64-bit type keeps the product below from overflowing.
        const std::int64_t across = (width + 15) / 16, down = (height + 15) / 16;
        if (across * down > H264Macroblocks || across > H264SideMacroblocks || down > H264SideMacroblocks)
            return "H.264 video holds frames of at most 139,264 blocks of 16x16 pixels (8192x4352) and 16,880 "
                   "pixels a side, not " + SizeText(width, height);
    } else if (std::int64_t(width) * height > Vp9Pixels || width > Vp9Side || height > Vp9Side) {
        return "VP9 video holds frames of at most 35,651,584 pixels (8192x4352) and 16,384 "
               "pixels a side, not " + SizeText(width, height);
    }
    return {};
}

void CheckSettings(const std::string& path, const TAnimationSettings& settings, TAnimationFormat format)
{
    const std::string message = "Cannot write the animation " + path;
    if (settings.Width <= 0 || settings.Height <= 0)
        FailAnimation(message, "The frames have no size");
    if (settings.Width > MaximumSide || settings.Height > MaximumSide)
        FailAnimation(message, "The frames are larger than " + std::to_string(MaximumSide) + " pixels a side");
    // The writers rely on this: the GIF delays divide by the rate, and the video's time base has
    // it as denominator.
    if (settings.FramesPerSecond < 1 || settings.FramesPerSecond > 30)
        FailAnimation(message, "The rate must be 1 to 30 frames per second, not " +
                                   std::to_string(settings.FramesPerSecond));
    // Last, so that the block arithmetic only meets sides from 1 to MaximumSide.
    if (format != TAnimationFormat::Gif)
        if (const std::string problem = VideoSizeProblem(format, settings.Width, settings.Height); !problem.empty())
            FailAnimation(message, problem);
}

} // namespace

// A GIF gets no complaint here; its sides are checked against MaximumSide when it is opened.
std::string AnimationSizeProblem(TAnimationFormat format, std::int32_t width, std::int32_t height)
{
    return format == TAnimationFormat::Gif ? std::string() : VideoSizeProblem(format, width, height);
}

std::unique_ptr<TAnimationWriter> OpenAnimation(const std::string& path, TAnimationFormat format,
                                                TAnimationSettings settings)
{
    // Comes before either writer is built, because their constructors set up the temporary and
    // hand the sizes to the encoder without checking them again.
    CheckSettings(path, settings, format);
    switch (format) {
    case TAnimationFormat::Gif:
        return OpenGifAnimation(path, settings);
    case TAnimationFormat::WebM:
        return OpenVideoAnimation(path, settings, TVideoCodec::VP9);
    case TAnimationFormat::Mp4:
        break;
    }
    // Outside the switch, so that the function returns a writer on every path, even for a value
    // that is none of the enumerators.
    return OpenVideoAnimation(path, settings, TVideoCodec::H264);
}

void RefuseIfClosed(bool closed, const std::string& path)
{
    // Both writers set their flag as Finish begins, so a Finish that failed cannot be tried again.
    if (closed)
        FailAnimation("Cannot add to the animation " + path, "It is finished, or a write before failed");
}

void RefuseOtherSizes(const TBitmap& frame, const TAnimationSettings& settings, const std::string& path)
{
    // The GIF writer walks the frame's indices by the settings' width and height, so a smaller
    // frame would be read past its end. Both writers call this before their try block: a refused
    // frame leaves the animation open for the next one.
    if (frame.Width() != settings.Width || frame.Height() != settings.Height)
        FailAnimation("Cannot add a frame to the animation " + path,
                      "The frame is " + std::to_string(frame.Width()) + "x" + std::to_string(frame.Height()) +
                          ", the animation " + std::to_string(settings.Width) + "x" + std::to_string(settings.Height));
}

} // namespace quorin
