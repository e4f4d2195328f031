// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorin {

// The 48-bit numbers that open a block and close a stream. Blocks are not
// byte-aligned, so either may start at any bit.
constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;
constexpr unsigned kMagicBits = 48;
constexpr unsigned kCrcBits = 32;

struct TBZ2Marker {
    std::uint64_t Bit; // from the start of the file, most significant bit first
    bool End;          // the end-of-stream marker, else a block's
};

// Bits [bit, bit + count) of bytes as a number, most significant first;
// count at most 57. Bits past size read as 0.
std::uint64_t ReadBits(const std::uint8_t* bytes, std::size_t size, std::uint64_t bit, unsigned count);

// Appends, in order, the markers that start in bytes [from, to) of bytes and
// lie wholly within its size. Inside compressed data the same bit patterns
// can occur by chance, so a marker found here is only a candidate.
void ScanMarkers(const std::uint8_t* bytes, std::size_t size, std::size_t from, std::size_t to,
                 std::uint64_t bitBase, std::vector<TBZ2Marker>& markers);

} // namespace quorin
