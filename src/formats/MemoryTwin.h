// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Told how many bytes at the start of the product are final (they can be
// read from the memory file `handle`), says how many a reader needs: 0
// while it cannot tell yet, UINT64_MAX for all of them.
using TBytesNeeded = std::function<std::uint64_t(int handle, std::uint64_t bytesFinal)>;

struct TMemoryPrefix {
    TMemoryTwin Twin; // the bytes decompressed: all, or at least those needed
    bool Whole = false;
};

// DecompressIntoMemory that stops as soon as the bytes `needed` asks for
// are final, so that a reader of one place in a product decompresses no
// further than that place.
TMemoryPrefix DecompressPrefixIntoMemory(const std::string& compressedPath, TLoadFeedback& feedback,
                                         const TBytesNeeded& needed);

} // namespace quorin
