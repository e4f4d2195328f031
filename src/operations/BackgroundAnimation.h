// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "ProductReader.h"
#include "ProductSequence.h"
#include "RenderView.h"
#include "ScaleChoice.h"
#include "ViewPresets.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

// What the window asks of an animation: what --animate is given on the
// command line, the view's options among them.
struct TAnimationRequest {
    std::string Output;
    std::vector<TSequenceEntry> Entries;
    std::string Variable;
    TViewSpec Spec;
    bool Graticule = false;
    std::vector<std::string> Overlays; // line files, in order
    TPictureSize Size{1280, 720};
    int FramesPerSecond = 10;
    TScaleChoice Chosen; // the person's colour scale, its table read
};

// An animation written on a thread of its own, frame by frame as --animate
// writes it. Events arrive on the worker thread; Cancel() stops it before
// the next product (or within one, at its next question), and a cancelled
// or failed job leaves nothing under the output's name.
class TBackgroundAnimation {
public:
    struct TEvents {
        std::function<void(std::size_t done, std::size_t count)> Progress;
        std::function<void()> Finished; // the last event; Result() is ready
    };
    struct TResult {
        std::size_t Frames = 0;
        // The products that gave no frame, each as its message and reason.
        std::vector<std::string> Failures;
        std::exception_ptr Error; // what stopped the animation
        bool Cancelled = false;
    };

    TBackgroundAnimation(TAnimationRequest request, TEvents events);
    // Cancels the job and waits for its thread.
    ~TBackgroundAnimation();
    TBackgroundAnimation(const TBackgroundAnimation&) = delete;
    TBackgroundAnimation& operator=(const TBackgroundAnimation&) = delete;

    void Cancel() { FJob->Cancel(); }
    const TAnimationRequest& Request() const { return FRequest; }
    // After Finished: waits for the thread to end and hands the result over.
    TResult& Result();

private:
    void Run(TJob& job);

    TAnimationRequest FRequest;
    TEvents FEvents;
    TResult FResult;
    // Last, so that it is the first to go: its thread ends before what it
    // writes to does.
    std::unique_ptr<TJob> FJob;
};

} // namespace quorin
