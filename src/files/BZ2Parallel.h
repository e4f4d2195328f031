// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BZ2Options.h"
#include "FileStream.h"

#include <cstdint>

namespace quorin {

// Decompresses the bzip2 file open as input into output, its blocks decoded
// on worker threads and written in order. Gives the bytes and the errors of
// DecompressSequential over the whole file: from the first place where the
// data is not a well-formed series of streams (damage, a cut, garbage after
// the end), that stream and the rest are left to it. `written` counts the
// output's bytes, and goes on from its value.
void DecompressParallel(TFileStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written);

} // namespace quorin
