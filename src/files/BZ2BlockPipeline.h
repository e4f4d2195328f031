// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BZ2BlockDecoder.h"
#include "BZ2Markers.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace quorin {

// A block's bytes kept for writing; a block that decompresses to more (long
// runs of one byte) is decoded again by the writer, straight to the output.
constexpr std::size_t kHeldBytes = 8u << 20;

// No block can be longer: each of its up to level x 100000 symbols takes at
// most 20 bits, and its tables take less than the margin. A candidate range
// past this is no block, however it is merged.
inline std::uint64_t MaxBlockBits(char level)
{
    return std::uint64_t(level - '0') * 100000 * 20 + (std::uint64_t(1) << 20);
}

// The decoding of the bits from one marker to the next.
struct TSlot {
    bool Done = false;
    char Level = 0; // the block size digit it was decoded with
    TBZ2Block Block;
    std::exception_ptr Error;
};

// A scanning thread lists the markers of a file; workers decode the range
// from each block marker to the next marker, ahead of the writer but only a
// few ranges and a few MB of bytes ahead, so that memory stays bounded.
// Without workers nothing runs beside the caller: the markers are listed at
// once, and each range is decoded when it is taken.
class TBlockPipeline {
public:
    // Blocks keep up to `hold` bytes (see TBZ2BlockDecoder::Decode). Raises
    // std::bad_alloc when a thread cannot be started.
    TBlockPipeline(int handle, std::uint64_t size, unsigned workers, char level, std::size_t hold = kHeldBytes);
    ~TBlockPipeline();
    TBlockPipeline(const TBlockPipeline&) = delete;
    TBlockPipeline& operator=(const TBlockPipeline&) = delete;

    // The marker at index i, once scanned; false when there is none.
    bool Marker(std::size_t i, TBZ2Marker& marker);
    // The writer stands at marker i, in a stream of the given block size.
    void Advance(std::size_t i, char level);
    // The decoding of block marker i up to marker i + 1, which must exist.
    TSlot Take(std::size_t i);

    // Decodes the bits [begin, end) of the file with the caller's decoder.
    TBZ2Block DecodeRange(TBZ2BlockDecoder& decoder, std::vector<std::uint8_t>& bits, std::uint64_t begin,
                          std::uint64_t end, char level, std::size_t hold = kHeldBytes,
                          const TBZ2BlockDecoder::TSink& sink = {}) const;

private:
    void Stop();
    void Scan();
    void Work();
    void Release(TSlot& slot);
    bool TaskReady() const;
    TSlot DecodeSlot(TBZ2BlockDecoder& decoder, std::vector<std::uint8_t>& bits, TBZ2Marker from, TBZ2Marker to,
                     char level) const;

    const int FHandle;
    const std::uint64_t FSize;
    const std::size_t FWindow;
    const std::size_t FHold;
    const bool FInline; // no workers: Take decodes
    TBZ2BlockDecoder FInlineDecoder;
    std::vector<std::uint8_t> FInlineBits;
    std::size_t FHeld = 0; // bytes in decoded slots that the writer has not taken
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TBZ2Marker> FMarkers;
    std::deque<TSlot> FSlots;
    bool FScanned = false;
    std::exception_ptr FScanError;
    std::size_t FNextTask = 0;
    std::size_t FFloor = 0;
    char FLevel;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

} // namespace quorin
