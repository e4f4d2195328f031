// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundAnimation.h"

#include "RenderRequest.h"
#include "LineOverlays.h"
#include "StreamFeedback.h"
#include "ProductError.h"
#include "SequenceAnimation.h"

#include <sstream>
#include <utility>

namespace quorin {

namespace {

// A product's messages kept as text, as the command line writes them, and
// the job's cancel asked between pieces of a read.
class TCancellableFeedback : public TStreamFeedback {
public:
    TCancellableFeedback(std::ostream& errors, const TJob& job) : TStreamFeedback(errors), FJob(job) {}
    bool Cancelled() const override { return FJob.Cancelled(); }

private:
    // A reference is enough: each feedback lives for one pass of the loop in Run, and the job
    // outlasts that.
    const TJob& FJob;
};

// The view options --animate would be given for the same picture.
TRenderRequest CommandView(const TAnimationRequest& request)
{
    TRenderRequest view;
    view.Spec = request.Spec;
    view.Width = request.Size.Width;
    view.Height = request.Size.Height;
    view.SizeGiven = true;
    view.Graticule = request.Graticule;
    view.Reprojected = true;
    return view;
}

} // namespace

TBackgroundAnimation::TBackgroundAnimation(TAnimationRequest request, TEvents events)
    : FRequest(std::move(request)), FEvents(std::move(events))
{
    TJob::TEvents told;
    told.Finished = [this](const TJob&) {
        // An empty handler is allowed, but calling an empty std::function would throw.
        if (FEvents.Finished)
            FEvents.Finished();
    };
    FJob = std::make_unique<TJob>([this](TJob& job) { Run(job); }, std::move(told));
}

TBackgroundAnimation::~TBackgroundAnimation() = default;

TBackgroundAnimation::TResult& TBackgroundAnimation::Result()
{
    // Joining first means the worker has stopped writing FResult before the caller reads it. Call
    // this from another thread, not from inside an event handler.
    FJob->Join();
    return FResult;
}

void TBackgroundAnimation::Run(TJob& job)
{
    try {
        const TLineOverlays lines(FRequest.Overlays);
        TAnimationLook look{TReadOptions(FRequest.Variable), FRequest.Spec, lines.Drawn(CommandView(FRequest)),
                            FRequest.Size, FRequest.FramesPerSecond, FRequest.Chosen};
        look.Drawn.Legend = true;
        TSequenceAnimation animation(FRequest.Output, look);
        const std::size_t count = FRequest.Entries.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Counts the products already dealt with, failed ones included: three entries report
            // 0, 1 and 2 of 3 here, and 3 of 3 after the loop.
            if (FEvents.Progress)
                FEvents.Progress(i, count);
            // A fresh stream for each product keeps earlier messages out of its failure text.
            std::ostringstream messages;
            TCancellableFeedback feedback(messages, job);
            if (!animation.Add(FRequest.Entries[i], feedback))
                FResult.Failures.push_back(messages.str());
        }
        // With no entries this reports 0 of 0, so a handler must not divide by the count
        // unchecked.
        if (FEvents.Progress)
            FEvents.Progress(count, count);
        FResult.Frames = animation.Frames();
        // Catches a cancel that came after the last product's final question, before Finish can
        // complete the output.
        if (job.Cancelled())
            throw ELoadCancelled();
        // When every product failed, Error stays empty; only Frames at 0 and the Failures tell the
        // caller.
        if (animation.Frames() > 0)
            animation.Finish();
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (...) {
        // Kept for the thread that asks for the result, since an exception cannot cross threads by
        // itself.
        FResult.Error = std::current_exception();
    }
}

} // namespace quorin
