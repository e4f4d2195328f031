// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorin {

struct TBZ2Block {
    // The bits held exactly one block, and its bytes matched its checksum.
    bool Ok = false;
    // Bytes holds every byte of the block (false when they did not fit).
    bool Held = true;
    std::uint64_t Size = 0; // the block's decompressed bytes
    std::uint32_t Crc = 0;  // as stored in the block's header
    std::vector<char> Bytes;
};

// Decodes single blocks of a bzip2 stream. The library reads whole streams
// only, so a block is handed to it as a stream of its own: a header with the
// original block size, the block's bits moved to a byte boundary, and an end
// marker whose combined checksum is the block's own. A decoder serves one
// thread at a time and keeps the library's tables between blocks.
class TBZ2BlockDecoder {
public:
    using TSink = std::function<void(const char* bytes, std::size_t count)>;

    TBZ2BlockDecoder();
    ~TBZ2BlockDecoder();
    TBZ2BlockDecoder(const TBZ2BlockDecoder&) = delete;
    TBZ2BlockDecoder& operator=(const TBZ2BlockDecoder&) = delete;

    // The block in bits [begin, end) of bytes, whose stream header gave
    // `level` ('1' to '9'). Keeps up to `hold` decompressed bytes; `sink`, if
    // given, gets every piece as it comes (before the checksum is known).
    // Raises std::bad_alloc when the library gets no memory.
    TBZ2Block Decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t begin, std::uint64_t end,
                     char level, std::size_t hold, const TSink& sink = {});

private:
    void BuildStream(const std::uint8_t* bytes, std::size_t size, std::uint64_t begin, std::uint64_t end,
                     char level, std::uint32_t crc);
    static void* Allocate(void* self, int items, int size);
    static void Release(void* self, void* block);

    std::vector<std::uint8_t> FStream;
    std::vector<char> FPiece;
    // Blocks the library gave back, kept for its next request of the same size.
    std::vector<std::pair<std::size_t, void*>> FSpare;
};

} // namespace quorin
