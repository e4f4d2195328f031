// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundTask.h"

#include "ProductError.h"

namespace quorin {

// Hands the work to a job's thread and turns the way it ended into plain fields. Settle runs
// before finished() on that thread, so whoever finished() tells finds the outcome already written.
TBackgroundTask::TBackgroundTask(TWork work, std::function<void()> finished)
{
    TJob::TEvents events;
    events.Finished = [this, finished = std::move(finished)](const TJob& job) {
        Settle(job);
        finished();
    };
    FJob = std::make_unique<TJob>([work = std::move(work)](TJob& job) { work(job); }, std::move(events));
}

TBackgroundTask::~TBackgroundTask() = default;

void TBackgroundTask::Settle(const TJob& job)
{
    try {
        // Does nothing when the work succeeded, which leaves the fields at their defaults.
        job.Rethrow();
    } catch (const ELoadCancelled&) {
        FCancelledDone = true;
    } catch (const std::exception& error) {
        FError = error.what();
        FReason = ReasonOf(error);
    }
}

} // namespace quorin
