// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hdf4Descriptors.h"

#include <unordered_set>

namespace quorin {

namespace {

// Finds an element's length by walking the chain of descriptor blocks in a buffer that may hold
// only the start of a file. Each block is checked against `size` before its descriptors are read,
// and the first one in use with the wanted offset ends the search. Numbers are put together byte
// by byte, so the host's byte order does not matter.
constexpr std::uint8_t Magic[4] = {0x0e, 0x03, 0x13, 0x01};
constexpr std::uint64_t BlockHeaderSize = 6;
constexpr std::uint64_t DescriptorSize = 12;
// Unused descriptors carry this tag; their offset and length mean nothing.
constexpr std::uint16_t NullTag = 1;

std::uint16_t Word16(const std::uint8_t* p)
{
    return std::uint16_t((unsigned(p[0]) << 8) | p[1]);
}

std::uint32_t Word32(const std::uint8_t* p)
{
    // Cast before shifting: a top byte of 0x80 or more, moved up 24 bits, would not fit a signed
    // int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

bool HasMagic(const std::uint8_t* bytes, std::uint64_t size)
{
    return size >= sizeof Magic && bytes[0] == Magic[0] && bytes[1] == Magic[1] && bytes[2] == Magic[2] && bytes[3] == Magic[3];
}

} // namespace

std::optional<std::uint32_t> Hdf4ElementLength(const std::uint8_t* bytes, std::uint64_t size, std::uint32_t elementOffset)
{
    if (!HasMagic(bytes, size))
        return std::nullopt;
    // A damaged chain may point back at a block already read.
    std::unordered_set<std::uint64_t> visited;
    for (std::uint64_t block = sizeof Magic; block != 0 && visited.insert(block).second;) {
        // The first test keeps the subtraction from wrapping below zero.
        if (block > size || size - block < BlockHeaderSize)
            return std::nullopt;
        const std::uint64_t count = Word16(bytes + block);
        const std::uint64_t next = Word32(bytes + block + 2);
        // A block at byte 4 with 2 descriptors needs 4 + 6 + 24 = 34 bytes.
        if (size - block - BlockHeaderSize < count * DescriptorSize)
            return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* descriptor = bytes + block + BlockHeaderSize + i * DescriptorSize;
            if (Word16(descriptor) != NullTag && Word32(descriptor + 4) == elementOffset)
                return Word32(descriptor + 8);
        }
        block = next;
    }
    return std::nullopt;
}

} // namespace quorin
