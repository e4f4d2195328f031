// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfHelperProcess.h"
#include "ProductReader.h"

#include <string>

namespace quorin {

// Points of netCDF-4 files, read by one helper process for as many files as
// are asked of it (a series), so that neither a process nor the whole cells
// are paid for each: the helper opens each file, describes it, and reads
// the one chunk that holds the point. It is kept apart for the reasons
// NetCdfIsolatedRead.h gives, with the same messages: a helper that crashes,
// stalls (DefaultStallLimit of the file's size, or the options' limit) or
// is cancelled is ended, and the next file starts a new one. A file the
// helper refuses raises as a whole read would.
class TNetCdfPointSession {
public:
    TNetCdfPointSession() = default;
    ~TNetCdfPointSession();
    TNetCdfPointSession(const TNetCdfPointSession&) = delete;
    TNetCdfPointSession& operator=(const TNetCdfPointSession&) = delete;

    // The product at `path` (its variable options.Variable) and its cell at
    // the point.
    TProductPoint Read(const std::string& path, const TReadOptions& options, double lat, double lon);

private:
    void Start(const TReadOptions& options, const std::string& path);
    void Stop();
    bool Send(const std::vector<std::uint8_t>& message);

    THelperChild FChild;
    TDescriptor FRequests;
    TDescriptor FReport;
    THelperMessages FMessages;
};

} // namespace quorin
