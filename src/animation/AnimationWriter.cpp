// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimationWriter.h"

#include "GifAnimation.h"
#include "VideoAnimation.h"

#include "Bitmap.h"

#include <algorithm>
#include <cctype>

namespace quorin {

namespace {

constexpr const char* KnownExtensions = ".gif, .webm or .mp4";

enum class TAnimationFormat { Gif, WebM, Mp4 };

std::string LowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

TAnimationFormat FormatOf(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    if (extension == ".gif")
        return TAnimationFormat::Gif;
    if (extension == ".webm")
        return TAnimationFormat::WebM;
    if (extension == ".mp4")
        return TAnimationFormat::Mp4;
    FailAnimation("Cannot write the animation " + path,
                  "Its extension names no known animation format: use " + std::string(KnownExtensions));
}

// GIF sizes are 16-bit; the video encoders take far more, but a frame that
// large is no view anyway.
constexpr std::int32_t MaximumSide = 65535;

void CheckSettings(const std::string& path, const TAnimationSettings& settings, TAnimationFormat format)
{
    const std::string message = "Cannot write the animation " + path;
    if (settings.Width <= 0 || settings.Height <= 0)
        FailAnimation(message, "The frames have no size");
    if (settings.Width > MaximumSide || settings.Height > MaximumSide)
        FailAnimation(message, "The frames are larger than " + std::to_string(MaximumSide) + " pixels a side");
    if (settings.FramesPerSecond < 1 || settings.FramesPerSecond > 30)
        FailAnimation(message, "The rate must be 1 to 30 frames per second, not " +
                                   std::to_string(settings.FramesPerSecond));
    // Half-resolution colour needs whole pairs of pixels both ways.
    if (format != TAnimationFormat::Gif && (settings.Width % 2 != 0 || settings.Height % 2 != 0))
        FailAnimation(message, "A video's width and height must be even, not " + std::to_string(settings.Width) +
                                   "x" + std::to_string(settings.Height));
}

} // namespace

std::unique_ptr<TAnimationWriter> OpenAnimation(const std::string& path, TAnimationSettings settings)
{
    const TAnimationFormat format = FormatOf(path);
    CheckSettings(path, settings, format);
    switch (format) {
    case TAnimationFormat::Gif:
        return OpenGifAnimation(path, settings);
    case TAnimationFormat::WebM:
        return OpenVideoAnimation(path, settings, TVideoCodec::VP9);
    case TAnimationFormat::Mp4:
        break;
    }
    return OpenVideoAnimation(path, settings, TVideoCodec::H264);
}

void RefuseIfClosed(bool closed, const std::string& path)
{
    if (closed)
        FailAnimation("Cannot add to the animation " + path, "It is finished, or a write before failed");
}

void RefuseOtherSizes(const TBitmap& frame, const TAnimationSettings& settings, const std::string& path)
{
    if (frame.Width() != settings.Width || frame.Height() != settings.Height)
        FailAnimation("Cannot add a frame to the animation " + path,
                      "The frame is " + std::to_string(frame.Width()) + "x" + std::to_string(frame.Height()) +
                          ", the animation " + std::to_string(settings.Width) + "x" + std::to_string(settings.Height));
}

} // namespace quorin
