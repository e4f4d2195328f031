// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShareWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

using namespace quorin;

namespace {

// Checks how TWorkShare divides units among workers, in bands through Ranges or one at a time
// through Units. Share brings both ways down to one call per unit, so that most tests run the same
// table in either mode, and TTally counts what was done. Injected thread starts replace real ones
// where a test needs a start to fail or two workers to run in a known order. The fixed thread
// count is state of the whole process, so the test that sets it uses a fixture that resets it.
enum class TMode { Ranges, Units };

const char* Name(TMode mode)
{
    return mode == TMode::Ranges ? "ranges" : "units";
}

// How often each unit was done, and whether two calls of one worker ever
// overlapped.
class TTally {
public:
    // Both vectors get their final size here, since atomics can be neither copied nor moved by a
    // growing vector. They start at zero and false.
    TTally(std::int64_t units, unsigned workers) : FDone(std::size_t(units)), FBusy(workers) {}

    void Do(unsigned worker, std::int64_t unit)
    {
        ASSERT_LT(worker, FBusy.size());
        // The exchange sets the flag and returns its old value in one step, so two overlapping
        // calls for one worker cannot both see false. The assertion leaves only Do, not the test:
        // the unit then stays uncounted and shows in Wrong as well.
        ASSERT_FALSE(FBusy[worker].exchange(true)) << "worker " << worker << " twice at once";
        ++FDone[std::size_t(unit)];
        FBusy[worker] = false;
    }

    // Units not done exactly once.
    int Wrong() const
    {
        // A skipped unit and a repeated one both count as wrong; a plain sum of the counts would
        // let one hide the other.
        int wrong = 0;
        for (const std::atomic<int>& done : FDone)
            wrong += done != 1;
        return wrong;
    }

private:
    std::vector<std::atomic<int>> FDone;
    std::vector<std::atomic<bool>> FBusy;
};

void Share(TMode mode, const TWorkShare& share, const std::function<void(unsigned, std::int64_t)>& work)
{
    if (mode == TMode::Units) {
        share.Units(work);
        return;
    }
    // A band is half open, from first up to but not including end, and an empty band must not be
    // handed out at all.
    share.Ranges([&](unsigned worker, std::int64_t first, std::int64_t end) {
        EXPECT_LT(first, end);
        for (std::int64_t unit = first; unit < end; ++unit)
            work(worker, unit);
    });
}

// Starts threads as std::thread does until `allowed` have started, then
// fails as a system out of threads does.
TThreadStart FailingAfter(unsigned allowed, std::shared_ptr<std::atomic<unsigned>> calls)
{
    return [allowed, calls](std::function<void()> run) {
        // The failing call is counted too. With two allowed, the calls see 0, 1 and 2, the third
        // throws, and the counter ends at 3 if nobody tries again.
        if ((*calls)++ >= allowed)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
        return std::thread(std::move(run));
    };
}

// Runs the worker to its end before the start returns, so that the calling
// thread's part starts only after it: what follows a failure is known.
std::thread RunToTheEnd(std::function<void()> run)
{
    run();
    // The work is already done, but the caller still gets a real thread that it can join.
    return std::thread([] {});
}

// Puts the process-wide thread count back in the destructor, which runs even when an assertion
// ends the test early.
class TFixedThreads : public ::testing::Test {
protected:
    ~TFixedThreads() override { SetSharingThreads(0); }
};

} // namespace

TEST(ShareWork, EveryUnitIsDoneOnceByAWorkerOfItsOwn)
{
    struct Case {
        std::int64_t units;
        TSharing sharing;
        unsigned workers;
    };
    // The worker count is capped by the units and by UnitsPerThread: 127 units at 64 each fill one
    // worker, 128 fill two, and 10000 would fill 156 but stop at the 4 threads. Below SharedFrom
    // one worker does it all. No units still means one worker.
    const std::vector<Case> cases = {
        {0, {.Threads = 4}, 1},
        {1, {.Threads = 4}, 1},
        {3, {.Threads = 8}, 3}, // more threads than units
        {7, {.Threads = 1}, 1},
        {7, {.Threads = 2}, 2},
        {1000, {.Threads = 3}, 3},
        {1001, {.Threads = 7}, 7},
        {127, {.Threads = 4, .UnitsPerThread = 64}, 1},
        {128, {.Threads = 4, .UnitsPerThread = 64}, 2},
        {10000, {.Threads = 4, .UnitsPerThread = 64}, 4},
        {19999, {.Threads = 4, .SharedFrom = 20000}, 1},
        {20000, {.Threads = 4, .SharedFrom = 20000}, 4},
    };
    for (const Case& c : cases)
        for (const TMode mode : {TMode::Ranges, TMode::Units}) {
            SCOPED_TRACE(std::to_string(c.units) + " units, " + std::to_string(c.sharing.Threads) + " threads, " + Name(mode));
            const TWorkShare share(c.units, c.sharing);
            ASSERT_EQ(share.Workers(), c.workers);
            TTally tally(c.units, share.Workers());
            Share(mode, share, [&](unsigned worker, std::int64_t unit) { tally.Do(worker, unit); });
            EXPECT_EQ(tally.Wrong(), 0);
        }
}

TEST(ShareWork, BandsAreContiguousAndInOrder)
{
    const TWorkShare share(1001, {.Threads = 7});
    std::vector<std::pair<std::int64_t, std::int64_t>> bands(share.Workers());
    // Each worker writes only its own element, so no lock is needed. A worker that was never
    // called leaves {0, 0}, which fails the checks below.
    share.Ranges([&](unsigned worker, std::int64_t first, std::int64_t end) { bands[worker] = {first, end}; });
    std::int64_t next = 0;
    for (const auto& [first, end] : bands) {
        EXPECT_EQ(first, next);
        // 1001 is 7 times 143, so bands of at least 143 units that also add up to 1001 must all
        // hold exactly 143.
        EXPECT_GE(end - first, 1001 / 7);
        next = end;
    }
    EXPECT_EQ(next, 1001);
}

TEST(ShareWork, TheFirstExceptionReachesTheCallerAndStopsTheHandOut)
{
    struct Case {
        TMode mode;
        unsigned threads;
        std::int64_t failingUnit; // in the calling thread's band or a helper's
    };
    const std::vector<Case> cases = {
        {TMode::Units, 1, 3}, {TMode::Units, 4, 3}, {TMode::Units, 4, 90},
        {TMode::Ranges, 1, 3}, {TMode::Ranges, 4, 3}, {TMode::Ranges, 4, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.mode)) + ", " + std::to_string(c.threads) + " threads, failing at " +
                     std::to_string(c.failingUnit));
        constexpr std::int64_t Units = 100;
        std::atomic<int> done{0};
        const TWorkShare share(Units, {.Threads = c.threads});
        try {
            Share(c.mode, share, [&](unsigned, std::int64_t unit) {
                if (unit == c.failingUnit)
                    throw std::runtime_error("unit " + std::to_string(unit));
                ++done;
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& failure) {
            // The text names the unit, which shows that the exception thrown by the work arrives
            // and not another one in its place.
            EXPECT_EQ(failure.what(), "unit " + std::to_string(c.failingUnit));
        }
        // On one thread nothing follows the failing unit.
        if (c.threads == 1) {
            // Units go in order on one thread: with unit 3 failing, units 0, 1 and 2 are done,
            // which makes 3.
            EXPECT_EQ(done, c.failingUnit);
        }
    }
}

// Worker 1 fails on its first unit, either before the calling thread starts
// (its thread ran to the end at once) or while the calling thread is busy
// with its first unit (run from there). The calling thread then takes no
// further unit; a band it is in goes on to its end.
TEST(ShareWork, AfterAFailureNoWorkerTakesFurtherWork)
{
    struct Case {
        TMode mode;
        bool failsFirst;
        int done;
    };
    // Failing first leaves nothing done. Failing meanwhile leaves the one unit in hand, or in
    // bands the calling thread's whole half of the 100 units.
    const std::vector<Case> cases = {
        {TMode::Units, true, 0}, {TMode::Units, false, 1}, {TMode::Ranges, true, 0}, {TMode::Ranges, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.mode)) + (c.failsFirst ? ", worker 1 failing first" : ", worker 1 failing meanwhile"));
        std::function<void()> kept;
        // Keeps worker 1's run instead of starting it, and returns an empty thread to join. The
        // work below calls the run on the calling thread, so the order does not depend on the
        // scheduler.
        const TThreadStart keep = [&kept](std::function<void()> run) {
            kept = std::move(run);
            return std::thread([] {});
        };
        std::atomic<int> done{0};
        const TWorkShare share(100, {.Threads = 2, .StartThread = c.failsFirst ? TThreadStart(RunToTheEnd) : keep});
        EXPECT_THROW(Share(c.mode, share,
                           [&](unsigned worker, std::int64_t) {
                               if (worker == 1)
                                   throw std::runtime_error("worker 1");
                               // The exchange empties kept before the call, so the run happens
                               // once, inside the first unit. The count after it is reached only
                               // if the run keeps worker 1's exception from passing through here.
                               if (kept)
                                   std::exchange(kept, nullptr)();
                               ++done;
                           }),
                     std::runtime_error);
        EXPECT_EQ(done, c.done);
    }
}

TEST(ShareWork, WhenThreadsCannotStartTheCallingThreadDoesTheirWork)
{
    struct Case {
        TMode mode;
        unsigned threadsThatStart;
    };
    const std::vector<Case> cases = {
        {TMode::Ranges, 0}, {TMode::Ranges, 1}, {TMode::Ranges, 2},
        {TMode::Units, 0},  {TMode::Units, 1},  {TMode::Units, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.mode)) + ", " + std::to_string(c.threadsThatStart) + " threads start");
        constexpr std::int64_t Units = 500;
        const auto calls = std::make_shared<std::atomic<unsigned>>(0);
        // Five workers are the calling thread and four helpers. If two helpers start, the third
        // start fails, the fourth is not tried, and workers 0 to 2 must do all 500 units.
        const TWorkShare share(Units, {.Threads = 5, .StartThread = FailingAfter(c.threadsThatStart, calls)});
        TTally tally(Units, share.Workers());
        std::vector<std::atomic<bool>> used(share.Workers());
        Share(c.mode, share, [&](unsigned worker, std::int64_t unit) {
            used[worker] = true;
            tally.Do(worker, unit);
        });
        EXPECT_EQ(tally.Wrong(), 0);
        EXPECT_EQ(*calls, c.threadsThatStart + 1) << "no further start after the first failure";
        // Worker 0 is the calling thread, so the first helper that did not start has the number
        // threadsThatStart + 1.
        for (unsigned worker = c.threadsThatStart + 1; worker < share.Workers(); ++worker)
            EXPECT_FALSE(used[worker]) << "worker " << worker << " never started";
    }
}

TEST_F(TFixedThreads, AFixedCountStandsForEveryProcessorUntilUndone)
{
    SetSharingThreads(3);
    EXPECT_EQ(SharingThreads(), 3u);
    // A count asked for by the caller goes before the fixed one.
    EXPECT_EQ(SharingThreads(5), 5u);
    EXPECT_EQ(TWorkShare(1000).Workers(), 3u);
    SetSharingThreads(0);
    // hardware_concurrency may return 0 when the number is not known, hence the floor of one.
    EXPECT_EQ(SharingThreads(), std::max(1u, std::thread::hardware_concurrency()));
}
