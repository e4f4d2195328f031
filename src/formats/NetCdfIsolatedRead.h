// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace quorin {

// netCDF-4 files are HDF5 files, and the HDF5 library trusts what it reads:
// a damaged file can make it crash (a chunk B-tree node that is its own
// child recurses until the stack runs out; a damaged global-heap reference
// copies gigabytes) or loop for ever, which no caller can stop. So they are
// read by a helper program in a process of its own: the cells come back
// through a memory file both processes map, the model's description and
// signs of progress through a pipe, and this process watches.
//   A helper that crashes raises EProductFile "The file is damaged: the
// netCDF library crashed (signal N)"; one that shows no progress for the
// stall limit is ended and raises "... stopped responding". A cancelled
// read (options.Cancelled) ends the helper at once and raises
// ELoadCancelled. Refusals of the file arrive as the helper raised them.
struct TIsolatedInput {
    std::string Path;    // the file, when not a Descriptor
    int Descriptor = -1; // or a memory file of its bytes, which the helper inherits
};
TReadResult ReadNetCdfIsolated(const TIsolatedInput& input, const std::string& name, const TReadOptions& options);

// How long a read of a file of `bytes` may go without a sign of progress:
// 10 s, and 1 s more for every 10 MB.
std::chrono::milliseconds DefaultStallLimit(std::uint64_t bytes);

} // namespace quorin
