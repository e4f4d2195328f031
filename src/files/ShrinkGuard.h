// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>

namespace quorin {

// A file mapped read-only can shrink under its view (another program
// truncates it, a download restarts). Touching a page past the new end then
// raises SIGBUS, which would end the process wherever the cells happen to be
// read. A guarded region survives that: the first such fault inside it
// replaces the whole region with zero pages, so that every reader goes on
// (reading zeros), and records that the file shrank. Readers ask
// RegionShrunk once they are done and discard what they read.
//
// The handler is installed once, with the first guarded region; faults
// outside every guarded region go on to the handler that was there before,
// or to the default action.

// False when no guard could be set up (too many regions at once); the region
// then stays as it is, without a guard.
bool GuardRegion(const void* base, std::size_t size);

// Must be called before the region is unmapped.
void ForgetRegion(const void* base);

// True when the guarded region holding `address` has been replaced by zeros
// because its file shrank.
bool RegionShrunk(const void* address);

} // namespace quorin
