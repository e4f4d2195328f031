// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <thread>

namespace quorin {

// Starts a thread running the function, or throws std::system_error when it
// cannot; a test puts one here that fails on purpose.
using TThreadStart = std::function<std::thread(std::function<void()>)>;

// How one piece of work is shared out.
struct TSharing {
    // Threads at most, the calling thread included; 0: SharingThreads(0).
    unsigned Threads = 0;
    // Fewer units than this in all are done on the calling thread alone:
    // starting threads would cost more than they save.
    std::int64_t SharedFrom = 0;
    // No thread gets fewer units than this: less work, fewer threads.
    std::int64_t UnitsPerThread = 1;
    // Empty: std::thread.
    TThreadStart StartThread = {};
};

// The threads a sharing uses when it names none: one per processor, unless
// a benchmark or test fixed a count with SetSharingThreads (0 undoes it).
void SetSharingThreads(unsigned threads);
// `asked`, or the count above when `asked` is 0; never 0.
unsigned SharingThreads(unsigned asked = 0);

// Units [0, units) shared out among workers: worker 0 is the calling
// thread, the others threads of their own. Each call of the work is told its
// worker, below Workers(), so that callers can keep state per worker (no two
// calls with the same worker overlap). A worker whose thread cannot start is
// done by the calling thread as worker 0: no unit is lost or done twice. The
// first exception thrown by the work stops the hand-out of further units and
// is thrown again on the calling thread once every worker has stopped.
class TWorkShare {
public:
    using TRangeWork = std::function<void(unsigned worker, std::int64_t first, std::int64_t end)>;
    using TUnitWork = std::function<void(unsigned worker, std::int64_t unit)>;

    explicit TWorkShare(std::int64_t units, TSharing sharing = {});

    // At least 1.
    unsigned Workers() const { return FWorkers; }

    // Contiguous bands of about the same size, one per worker, in
    // increasing order; each band goes whole to one call.
    void Ranges(const TRangeWork& work) const;
    // Units one at a time, in increasing order, to whichever worker is free:
    // for uneven work.
    void Units(const TUnitWork& work) const;

private:
    struct TOutcome;
    using TPart = std::function<void(unsigned worker, unsigned part, const TOutcome& outcome)>;
    void Run(const TPart& part) const;

    std::int64_t FUnits;
    unsigned FWorkers;
    TThreadStart FStart;
};

// The same for callers without state per worker.
void ShareRanges(std::int64_t units, const TSharing& sharing, const TWorkShare::TRangeWork& work);
void ShareUnits(std::int64_t units, const TSharing& sharing, const TWorkShare::TUnitWork& work);

} // namespace quorin
