// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShareWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace quorin {

namespace {

std::atomic<unsigned> FixedThreads{0};

std::thread StartStdThread(std::function<void()> run)
{
    return std::thread(std::move(run));
}

} // namespace

// The first failure of any worker; once there is one, the others take no
// further work.
struct TWorkShare::TOutcome {
    std::atomic<bool> Stopped{false};
    std::mutex Lock;
    std::exception_ptr Failure;

    void Keep(std::exception_ptr failure)
    {
        const std::lock_guard<std::mutex> lock(Lock);
        if (!Failure)
            Failure = std::move(failure);
        Stopped = true;
    }
};

void SetSharingThreads(unsigned threads)
{
    FixedThreads = threads;
}

unsigned SharingThreads(unsigned asked)
{
    if (asked > 0)
        return asked;
    const unsigned fixed = FixedThreads;
    return fixed > 0 ? fixed : std::max(1u, std::thread::hardware_concurrency());
}

TWorkShare::TWorkShare(std::int64_t units, TSharing sharing)
    : FUnits(std::max<std::int64_t>(units, 0)), FWorkers(1),
      FStart(sharing.StartThread ? std::move(sharing.StartThread) : TThreadStart(StartStdThread))
{
    if (FUnits < std::max<std::int64_t>(sharing.SharedFrom, 1))
        return;
    const std::int64_t most = FUnits / std::max<std::int64_t>(sharing.UnitsPerThread, 1);
    FWorkers = unsigned(std::clamp<std::int64_t>(most, 1, SharingThreads(sharing.Threads)));
}

// Part p goes to worker p on a thread of its own; part 0, and every part
// whose thread could not start, to the calling thread as worker 0.
void TWorkShare::Run(const TPart& part) const
{
    TOutcome outcome;
    const auto guarded = [&](unsigned worker, unsigned p) {
        if (outcome.Stopped)
            return;
        try {
            part(worker, p, outcome);
        } catch (...) {
            outcome.Keep(std::current_exception());
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(FWorkers - 1); // so that a started thread is always kept to be joined
    unsigned started = 1;
    for (; started < FWorkers; ++started) {
        try {
            threads.push_back(FStart([&guarded, started] { guarded(started, started); }));
        } catch (const std::system_error&) {
            break; // no more threads to be had: the calling thread does the rest
        } catch (...) {
            outcome.Keep(std::current_exception());
            break;
        }
    }
    guarded(0, 0);
    for (unsigned p = started; p < FWorkers; ++p)
        guarded(0, p);
    for (std::thread& thread : threads)
        thread.join();
    if (outcome.Failure)
        std::rethrow_exception(outcome.Failure);
}

void TWorkShare::Ranges(const TRangeWork& work) const
{
    if (FUnits == 0)
        return;
    const auto start = [this](unsigned p) { return FUnits * std::int64_t(p) / std::int64_t(FWorkers); };
    Run([&](unsigned worker, unsigned p, const TOutcome&) { work(worker, start(p), start(p + 1)); });
}

void TWorkShare::Units(const TUnitWork& work) const
{
    std::atomic<std::int64_t> next{0};
    Run([&](unsigned worker, unsigned p, const TOutcome& outcome) {
        // A part without a thread of its own has nothing left: the calling
        // thread took its units from the common count.
        if (worker != p)
            return;
        for (std::int64_t unit = next++; unit < FUnits && !outcome.Stopped; unit = next++)
            work(worker, unit);
    });
}

void ShareRanges(std::int64_t units, const TSharing& sharing, const TWorkShare::TRangeWork& work)
{
    TWorkShare(units, sharing).Ranges(work);
}

void ShareUnits(std::int64_t units, const TSharing& sharing, const TWorkShare::TUnitWork& work)
{
    TWorkShare(units, sharing).Units(work);
}

} // namespace quorin
