// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BZ2Options.h"

#include <cstdint>
#include <string>

namespace quorin {

class TLoadFeedback;

// One decompression of a .bz2 product into a file the caller opened, as the
// twin on disk and the memory twin both need it: the feedback's progress and
// cancel (ELoadCancelled), output that cannot be a product refused at its
// first bytes or past twice the largest product (EDecompressionRefused),
// bzip2's error codes given with what they mean, and bytes after the last
// stream left aside with a notice on the feedback. `onFinal` follows the
// bytes that are final. Returns the bytes written.
std::uint64_t DecompressProduct(const std::string& compressedPath, int outputHandle, TLoadFeedback& feedback,
                                const TDecompressedFinal& onFinal = {});

// Twice the largest product (the 4 km grid of float cells): more than that
// is no product, however it starts.
std::uint64_t ProductSizeLimit();

} // namespace quorin
