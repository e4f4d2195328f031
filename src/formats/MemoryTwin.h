// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quorin {

class TLoadFeedback;

// A .bz2 product's decompressed bytes, held in memory that no file backs.
struct TMemoryTwin {
    std::shared_ptr<const std::uint8_t> Bytes; // keeps the bytes alive
    std::size_t Size = 0;
};

// Decompresses `compressedPath` into memory with the feedback's progress
// and cancel, writing nothing to disk. Raises what the decompression
// raises (ELoadCancelled when asked to stop, EDecompressionRefused for data
// that is no product) and EProductFile when it holds no data.
TMemoryTwin DecompressIntoMemory(const std::string& compressedPath, TLoadFeedback& feedback);

} // namespace quorin
