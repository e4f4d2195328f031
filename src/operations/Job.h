// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"
#include "ShareWork.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorin {

// One piece of long work on a thread of its own: a product read, a region's
// figures, a comparison, a file written. The work is handed the job as its
// feedback: it asks Cancelled() between pieces and tells the fraction done
// through Progress(). Whatever the work raises is kept for whoever takes the
// outcome, on the owner's thread, once the job has finished.
class TJob final : public TLoadFeedback {
public:
    using TWork = std::function<void(TJob& job)>;

    // Both on the job's thread; owners with a thread of their own pass them
    // on to it. Owners that poll Fraction() need neither.
    struct TEvents {
        // Each time the thousandths done change.
        std::function<void(const TJob& job, double fraction)> Progress;
        // The last the job does: Finished() holds and the outcome is ready.
        // Keep it short (a message posted): the thread ends right after.
        std::function<void(const TJob& job)> Finished;
    };

    // Starts `work` on a thread that `start` makes (empty: std::thread);
    // std::system_error when no thread starts.
    explicit TJob(TWork work, TEvents events = {}, const TThreadStart& start = {});
    // Asks the work to stop and waits for its thread.
    ~TJob() override;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    // No two jobs of the process share it: what a job tells is matched to
    // it after another has taken its place, when its address may be reused.
    std::uint64_t Id() const { return FId; }

    void Cancel() { FCancel = true; }
    bool Cancelled() const override { return FCancel; }
    // From the work: the fraction done, from 0 to 1.
    void Progress(double fraction) override;
    // A job has no one to show messages to: works that have some keep them
    // in their result.
    void ShowMessage(const std::string&) override {}
    double Fraction() const { return FFraction; }
    int Percent() const { return int(FFraction * 100); }

    // The work has ended, by whatever way.
    bool Finished() const { return FFinished; }
    // Waits for the thread to end: at once after Finished().
    void Join();
    // After Finished(): what the work raised (ELoadCancelled for a work
    // that stopped on a cancel), or null when it ran to its end.
    std::exception_ptr Error() const { return FError; }
    bool WasCancelled() const;
    // After Finished(): raises what the work raised, on the caller's thread.
    void Rethrow() const;

private:
    void Run();

    const std::uint64_t FId;
    TWork FWork;
    TEvents FEvents;
    std::atomic<bool> FCancel{false};
    std::atomic<double> FFraction{0};
    std::atomic<int> FPermille{-1};
    std::exception_ptr FError;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

// The one job of a kind that an owner runs at a time (a panel's figures, the
// window's comparison). A new job takes the place of the running one without
// waiting for it: the old one is asked to stop and kept aside until its work
// has ended, and what it still tells is stale (IsCurrent says so). Threads
// are joined only once their work has ended, so the owner's thread never
// waits on a work that has not yet asked for its cancel; all but the
// destructor are for the owner's thread alone.
class TJobSlot {
public:
    TJobSlot() = default;
    // Asks every job to stop, then waits for them all.
    ~TJobSlot();
    TJobSlot(const TJobSlot&) = delete;
    TJobSlot& operator=(const TJobSlot&) = delete;

    // `job` becomes the current one; the one it replaces is asked to stop
    // and set aside. Never waits for a thread.
    TJob& Replace(std::unique_ptr<TJob> job);
    // The current job asked to stop and set aside: the slot is empty.
    void Stop();

    TJob* Current() const { return FCurrent.get(); }
    // A current job whose work has not ended.
    bool Running() const { return FCurrent && !FCurrent->Finished(); }
    // What job `id` tells still counts: it is the current one.
    bool IsCurrent(std::uint64_t id) const { return FCurrent && FCurrent->Id() == id; }
    // The current job, out of the slot with its thread joined, for its
    // outcome; null when job `id` was replaced (its result is stale) or has
    // not finished.
    std::unique_ptr<TJob> Take(std::uint64_t id);

    // Drops the jobs set aside whose work has ended; never waits for one
    // still working. Every call above reaps too.
    void Reap();
    // Jobs set aside whose threads have not been joined yet.
    std::size_t Retiring() const { return FRetired.size(); }

private:
    std::unique_ptr<TJob> FCurrent;
    std::vector<std::unique_ptr<TJob>> FRetired;
};

} // namespace quorin
