// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfHelperProcess.h"
#include "ProductReader.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

// Points of netCDF-4 files, read by helper processes that each serve as
// many files as are asked of them (a series), so that neither a process nor
// the whole cells are paid for each file: a helper opens the file,
// describes it, and reads the one chunk that holds the point. The helpers
// are kept apart for the reasons NetCdfIsolatedRead.h gives, with the same
// messages: a helper that crashes, stalls (DefaultStallLimit of the file's
// size, or the options' limit) or is cancelled is ended, and the next file
// starts a new one. A file a helper refuses raises as a whole read would.
//   The reads a caller plans are asked of the helpers ahead of time, a few
// per helper and one helper per processor, so that they work while the
// answers before are taken; a read that was not planned is served by a
// helper of its own, and planned reads passed over are let go.
class TNetCdfPointSession {
public:
    TNetCdfPointSession();
    ~TNetCdfPointSession();
    TNetCdfPointSession(const TNetCdfPointSession&) = delete;
    TNetCdfPointSession& operator=(const TNetCdfPointSession&) = delete;

    // The reads to come, in their order (the Name of each is its path);
    // replaces any earlier plan.
    void Plan(std::vector<TPointRequest> requests);

    // The product at `path` (its variable options.Variable) and its cell at
    // the point.
    TProductPoint Read(const std::string& path, const TReadOptions& options, double lat, double lon);

private:
    struct TLane;
    TProductPoint Serve(TLane& lane, const TPointRequest& request, const TReadOptions& options);
    THelperMessage Take(TLane& lane, const std::string& path, const TReadOptions& options);
    void Send(TLane& lane, const TPointRequest& request, const TReadOptions& options);
    void TopUp(const TReadOptions& options);
    void PassOver(std::size_t upTo, const TReadOptions& options);
    void StopPlanned();
    TLane& LaneOf(std::size_t index) { return *FLanes[index % FLanes.size()]; }

    std::vector<std::unique_ptr<TLane>> FLanes; // the plan's
    std::unique_ptr<TLane> FSide;               // reads not planned
    std::vector<TPointRequest> FPlan;
    std::size_t FNextSend = 0; // the first planned read not yet asked
    std::size_t FNextTake = 0; // the first planned read not yet answered
};

} // namespace quorin
