// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BZ2Options.h"
#include "Stream.h"

#include <cstdint>

namespace quorin {

// Where a sequential decompression takes up the work: at a stream that
// follows earlier ones (so bytes that do not start a stream are garbage
// after the end), with the stream's first `skip` decompressed bytes already
// written by someone else.
struct TSequentialStart {
    bool AfterEarlierStreams = false;
    std::uint64_t Skip = 0;
};

// Decompresses input, standing at the start of a stream, into output in
// pieces of 32768 bytes, telling options' callbacks after each piece, and
// options.OnTrailingBytes, if given, of garbage after the end. The output
// limits of the options are the caller's (see BZ2files.cpp).
// `written` counts the output's bytes, and goes on from its value.
void DecompressSequential(TStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written,
                          const TSequentialStart& start = {});

} // namespace quorin
