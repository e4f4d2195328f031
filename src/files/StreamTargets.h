// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include <signal.h>

namespace quorin {

// What writing straight into a pipe, a device or an open descriptor needs,
// rather than a file of its own renamed into place.

// The descriptor of this process that `path` names through the links of
// /proc (/dev/stdout, /dev/fd/3, /proc/self/fd/3, a link to one of them),
// or -1. Its number, not the name, is what to write into: opening the name
// again would start a regular file at offset 0 and lose its append mode.
int OwnDescriptorNamedBy(const std::string& path);

// While one lives on a thread, a write there into a pipe whose reader has
// gone fails with EPIPE instead of raising SIGPIPE, whose default action
// would end the whole program for one output it cannot write. A SIGPIPE
// that was pending before stays pending.
class TQuietBrokenPipe {
public:
    TQuietBrokenPipe();
    ~TQuietBrokenPipe();
    TQuietBrokenPipe(const TQuietBrokenPipe&) = delete;
    TQuietBrokenPipe& operator=(const TQuietBrokenPipe&) = delete;

private:
    sigset_t FFormerMask;
    bool FWasPending = false;
};

} // namespace quorin
