// SPDX-License-Identifier: GPL-3.0-or-later
#include "Job.h"

#include "ProductError.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorin {

namespace {

std::atomic<std::uint64_t> LastJobId{0};

std::thread StartStdThread(std::function<void()> run)
{
    return std::thread(std::move(run));
}

} // namespace

TJob::TJob(TWork work, TEvents events, const TThreadStart& start)
    : FId(++LastJobId), FWork(std::move(work)), FEvents(std::move(events))
{
    // The thread starts last, once every member it touches is made.
    FThread = (start ? start : TThreadStart(StartStdThread))([this] { Run(); });
}

TJob::~TJob()
{
    Cancel();
    Join();
}

void TJob::Run()
{
    try {
        FWork(*this);
    } catch (...) {
        FError = std::current_exception();
    }
    FFinished = true;
    if (FEvents.Finished)
        FEvents.Finished(*this);
}

void TJob::Progress(double fraction)
{
    fraction = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    FFraction = fraction;
    // A work may tell its progress far more often than anyone can watch it.
    const int permille = int(fraction * 1000);
    if (FPermille.exchange(permille) != permille && FEvents.Progress)
        FEvents.Progress(*this, fraction);
}

void TJob::Join()
{
    if (FThread.joinable())
        FThread.join();
}

bool TJob::WasCancelled() const
{
    if (!FError)
        return false;
    try {
        std::rethrow_exception(FError);
    } catch (const ELoadCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

void TJob::Rethrow() const
{
    if (FError)
        std::rethrow_exception(FError);
}

TJobSlot::~TJobSlot()
{
    // Every job hears its cancel before the first join, so that they stop
    // together rather than one after another.
    if (FCurrent)
        FCurrent->Cancel();
    for (const std::unique_ptr<TJob>& job : FRetired)
        job->Cancel();
    FCurrent.reset();
    FRetired.clear();
}

TJob& TJobSlot::Replace(std::unique_ptr<TJob> job)
{
    Stop();
    FCurrent = std::move(job);
    return *FCurrent;
}

void TJobSlot::Stop()
{
    if (FCurrent) {
        FCurrent->Cancel();
        FRetired.push_back(std::move(FCurrent));
    }
    Reap();
}

std::unique_ptr<TJob> TJobSlot::Take(std::uint64_t id)
{
    Reap();
    if (!IsCurrent(id) || !FCurrent->Finished())
        return nullptr;
    // Its work has ended: the join waits at most for the finished event's
    // last instructions.
    FCurrent->Join();
    return std::move(FCurrent);
}

void TJobSlot::Reap()
{
    std::erase_if(FRetired, [](const std::unique_ptr<TJob>& job) { return job->Finished(); });
}

} // namespace quorin
