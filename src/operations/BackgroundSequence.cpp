// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundSequence.h"

#include "ProductError.h"

#include <utility>

namespace quorin {

TBackgroundSequence::TBackgroundSequence(std::vector<std::string> paths, TSequenceOptions options,
                                         std::function<void()> finished)
    : FPaths(std::move(paths)), FOptions(std::move(options)), FFinished(std::move(finished))
{
    TJob::TEvents events;
    events.Finished = [this](const TJob&) {
        if (FFinished)
            FFinished();
    };
    FJob = std::make_unique<TJob>([this](TJob& job) { Run(job); }, std::move(events));
}

TBackgroundSequence::~TBackgroundSequence() = default;

TBackgroundSequence::TResult& TBackgroundSequence::Result()
{
    FJob->Join();
    return FResult;
}

// Only the cancel matters of the job's feedback: what the build finds goes
// into the sequence's problems and notes.
void TBackgroundSequence::Run(TJob& job)
{
    try {
        FResult.Sequence = BuildSequence(FPaths, FOptions, job);
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (...) {
        FResult.Error = std::current_exception();
    }
    if (job.Cancelled())
        FResult.Cancelled = true;
}

} // namespace quorin
