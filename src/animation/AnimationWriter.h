// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AnimationError.h"

#include <cstdint>
#include <memory>
#include <string>

namespace quorin {

class TBitmap;

// The kinds of animation file a writer makes. Which extension names which
// is the output formats' registry's business, above this library.
enum class TAnimationFormat { Gif, WebM, Mp4 };

struct TAnimationSettings {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    int FramesPerSecond = 10; // 1 to 30
};

// Writes an animation frame by frame. The file appears under its final
// name only when Finish succeeds; until then the frames go to a temporary
// beside it, which a writer destroyed without Finish (or a failure)
// removes again, leaving nothing under the final name.
class TAnimationWriter {
public:
    virtual ~TAnimationWriter() = default;
    // Appends one frame of the settings' size; EAnimationFailed for another
    // size or when the write fails.
    virtual void AddFrame(const TBitmap& frame) = 0;
    // Completes the file and puts it in its place; EAnimationFailed with
    // the system's reason when that fails. Nothing may follow.
    virtual void Finish() = 0;
};

// The writer of `format` into `path`: a GIF, WebM (VP9) or MP4 (H.264).
// EAnimationFailed, before anything is written, for invalid settings (no
// size, odd sizes for a video, a rate outside 1 to 30), an encoder this
// system lacks or a folder that refuses the file.
std::unique_ptr<TAnimationWriter> OpenAnimation(const std::string& path, TAnimationFormat format,
                                                TAnimationSettings settings);

// Why frames of width x height cannot go into an animation of `format`; ""
// when they can. Videos need even sides,
// and no more than the largest frame of their codec's highest level, which
// players are built for: H.264 139,264 macroblocks of 16 x 16 pixels and a
// side of 1,055 of them; VP9 35,651,584 pixels and a side of 16,384.
std::string AnimationSizeProblem(TAnimationFormat format, std::int32_t width, std::int32_t height);

// For the writers: EAnimationFailed when the writer at `path` is `closed`
// (finished, or spoilt by a failed write), or when `frame` is not of the
// settings' size.
void RefuseIfClosed(bool closed, const std::string& path);
void RefuseOtherSizes(const TBitmap& frame, const TAnimationSettings& settings, const std::string& path);

} // namespace quorin
