// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AnimationWriter.h"
#include "ProductReader.h"
#include "ProductSequence.h"
#include "RenderView.h"
#include "ScaleChoice.h"
#include "SharedScale.h"

#include <cstddef>
#include <memory>
#include <string>

namespace quorin {

class TLoadFeedback;

// How every frame of an animation is drawn: the view --render draws of the
// product read with `Read`, at `Size`, with `Drawn` over it (lines the
// caller keeps alive), and the product's dates stamped top-left.
struct TAnimationLook {
    TReadOptions Read;
    TViewSpec Spec;
    TViewOverlays Drawn;
    TPictureSize Size;
    int FramesPerSecond = 10;
    // The person's colour scale over each product's own (--range, --scale,
    // --palette, its table already read).
    TScaleChoice Chosen;
};

// An animation written one product of a sequence at a time, every frame in
// the first product's colour scale. The command line and the window both
// write theirs through it. Nothing is under `output` until Finish; a job
// destroyed before leaves nothing there.
class TSequenceAnimation {
public:
    TSequenceAnimation(std::string output, TAnimationLook look);

    // Reads and draws one product and adds its frame; false when the
    // product could not be drawn (its message and reason went to
    // `feedback`). Raises ELoadCancelled when the feedback asks to stop,
    // and EAnimationFailed when the animation cannot be written.
    bool Add(const TSequenceEntry& entry, TLoadFeedback& feedback);
    std::size_t Frames() const { return FFrames; }
    // Completes the file under its final name; EAnimationFailed when that
    // fails. Only after a frame.
    void Finish();

private:
    std::unique_ptr<TBitmap> DrawFrame(const TSequenceEntry& entry, TLoadFeedback& feedback);

    std::string FOutput;
    TAnimationLook FLook;
    TSharedScale FScale;
    std::unique_ptr<TAnimationWriter> FWriter; // opened with the first frame
    std::size_t FFrames = 0;
};

} // namespace quorin
