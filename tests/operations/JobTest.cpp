// SPDX-License-Identifier: GPL-3.0-or-later
// A job on a thread of its own, and the slot in which a new job takes the
// place of a running one without the owner's thread waiting for it.
#include "Job.h"

#include "ProductError.h"
#include "WorkGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quorin;

namespace {

void WaitUntilFinished(const TJob& job)
{
    while (!job.Finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A work that runs until it is asked to stop, as a long read does.
void UntilCancelled(TJob& job)
{
    while (!job.Cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throw ELoadCancelled();
}

} // namespace

// The owner's thread goes on at once when a running job is replaced or
// stopped, though the old work has not come to ask for its cancel yet; the
// old job is dropped once its work has ended.
TEST(JobSlot, ReplacingOrStoppingNeverWaitsForTheOldWork)
{
    struct Case {
        const char* name;
        bool replace; // else stopped
    };
    for (const Case& c : std::vector<Case>{{"replaced by a new job", true}, {"stopped", false}}) {
        SCOPED_TRACE(c.name);
        TWorkGate gate;
        TJobSlot slot;
        TJob& old = slot.Replace(std::make_unique<TJob>(UntilCancelled, TJob::TEvents{}, gate.Start()));
        ASSERT_TRUE(gate.WaitForHeld(1));

        if (c.replace)
            slot.Replace(std::make_unique<TJob>([](TJob&) {}));
        else
            slot.Stop();
        EXPECT_EQ(gate.Held(), 1) << "the call waited for the held work";
        EXPECT_FALSE(gate.GaveUp());
        EXPECT_TRUE(old.Cancelled());
        EXPECT_FALSE(old.Finished());
        EXPECT_EQ(slot.Retiring(), 1u);
        EXPECT_EQ(slot.Current() != nullptr, c.replace);

        gate.Release();
        WaitUntilFinished(old);
        slot.Reap();
        EXPECT_EQ(slot.Retiring(), 0u);
    }
}

// Whatever way the work ended reaches whoever takes the outcome, on that
// one's thread: nothing for a work that ran to its end, its error with the
// reason for one that failed, ELoadCancelled for one that was stopped.
TEST(Job, TheOutcomeReachesWhoeverTakesIt)
{
    struct Case {
        const char* name;
        TJob::TWork work;
        bool cancel;
        const char* message; // nullptr: no error
        const char* reason;
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"a work that ends", [](TJob&) {}, false, nullptr, "", false},
        {"a work that fails",
         [](TJob&) { ThrowWithReason(EProductFile("Unexpected data format"), "The file holds 12 bytes."); }, false,
         "Unexpected data format", "The file holds 12 bytes.", false},
        {"a work stopped", UntilCancelled, true, "The load was cancelled", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<std::uint64_t> told{0};
        TJob job(c.work, {{}, [&told](const TJob& finished) { told = finished.Id(); }});
        if (c.cancel)
            job.Cancel();
        WaitUntilFinished(job);
        job.Join();
        EXPECT_EQ(told, job.Id()) << "the finished event names its job";
        EXPECT_EQ(job.WasCancelled(), c.cancelled);
        if (!c.message) {
            EXPECT_EQ(job.Error(), nullptr);
            EXPECT_NO_THROW(job.Rethrow());
            continue;
        }
        try {
            job.Rethrow();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
            EXPECT_EQ(ReasonOf(error), c.reason);
        }
    }
}

// Once a job has taken the place of another, what the old one brings is
// stale even when it ends last: only the current job's outcome is taken.
TEST(JobSlot, AReplacedJobsResultIsStale)
{
    TWorkGate gate;
    TJobSlot slot;
    // The old job does not ask for its cancel: it ends with a result.
    const std::uint64_t old = slot.Replace(std::make_unique<TJob>([](TJob&) {}, TJob::TEvents{}, gate.Start())).Id();
    ASSERT_TRUE(gate.WaitForHeld(1));
    TJob& current = slot.Replace(std::make_unique<TJob>([](TJob&) {}));
    const std::uint64_t id = current.Id();
    WaitUntilFinished(current);
    gate.Release();
    while (slot.Retiring() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        slot.Reap();
    }

    EXPECT_FALSE(slot.IsCurrent(old));
    EXPECT_EQ(slot.Take(old), nullptr);
    EXPECT_TRUE(slot.IsCurrent(id));
    const std::unique_ptr<TJob> taken = slot.Take(id);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->Id(), id);
    EXPECT_EQ(slot.Current(), nullptr);
    EXPECT_EQ(slot.Take(id), nullptr) << "taken once";
}

// A job not finished yet stays in the slot: its outcome is not there.
TEST(JobSlot, AJobStillWorkingIsNotTaken)
{
    TWorkGate gate;
    TJobSlot slot;
    const std::uint64_t id = slot.Replace(std::make_unique<TJob>([](TJob&) {}, TJob::TEvents{}, gate.Start())).Id();
    ASSERT_TRUE(gate.WaitForHeld(1));
    EXPECT_TRUE(slot.Running());
    EXPECT_EQ(slot.Take(id), nullptr);
    EXPECT_TRUE(slot.IsCurrent(id));
    gate.Release();
    WaitUntilFinished(*slot.Current());
    EXPECT_FALSE(slot.Running());
    EXPECT_NE(slot.Take(id), nullptr);
}

// The slot's end asks every job, current and set aside, to stop, and
// returns only once all their works have ended.
TEST(JobSlot, ItsEndStopsAndJoinsEveryJob)
{
    std::atomic<int> ended{0};
    const auto work = [&ended](TJob& job) {
        while (!job.Cancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ended;
    };
    {
        TJobSlot slot;
        slot.Replace(std::make_unique<TJob>(work));
        slot.Replace(std::make_unique<TJob>(work));
        slot.Replace(std::make_unique<TJob>(work));
    }
    EXPECT_EQ(ended, 3);
}

// The fraction done is there to poll, and told to an owner that listens
// only when its thousandths change.
TEST(Job, ProgressIsPolledOrToldOncePerThousandth)
{
    std::mutex mutex;
    std::vector<double> told;
    TJob job(
        [](TJob& self) {
            for (const double fraction : {0.25, 0.2501, 0.5, 1.5})
                self.Progress(fraction);
        },
        {[&](const TJob&, double fraction) {
             const std::lock_guard lock(mutex);
             told.push_back(fraction);
         },
         {}});
    WaitUntilFinished(job);
    job.Join();
    EXPECT_EQ(told, (std::vector<double>{0.25, 0.5, 1.0})) << "0.2501 is the same thousandth; 1.5 is all of it";
    EXPECT_EQ(job.Fraction(), 1.0);
    EXPECT_EQ(job.Percent(), 100);
}
