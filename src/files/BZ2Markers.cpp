// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Markers.h"

#include <array>

namespace quorin {

namespace {

constexpr std::uint64_t kMagicMask = (std::uint64_t(1) << kMagicBits) - 1;

// A marker starting at bit s of byte k covers bytes k + 1 and k + 2 whole, so
// those two bytes rule out nearly every position at one look-up. Entry v
// holds bit s when a block marker at shift s has v there, and bit 8 + s for
// an end marker.
struct TMarkerFilter {
    std::array<std::uint16_t, 65536> Shifts{};

    TMarkerFilter()
    {
        for (unsigned s = 0; s < 8; ++s) {
            Shifts[(kBlockMagic >> (24 + s)) & 0xFFFF] |= std::uint16_t(1u << s);
            Shifts[(kEndMagic >> (24 + s)) & 0xFFFF] |= std::uint16_t(1u << (8 + s));
        }
    }
};

const TMarkerFilter& Filter()
{
    static const TMarkerFilter filter;
    return filter;
}

std::uint64_t Load64(const std::uint8_t* bytes, std::size_t size, std::size_t at)
{
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i)
        word = word << 8 | (at + i < size ? bytes[at + i] : 0u);
    return word;
}

} // namespace

std::uint64_t ReadBits(const std::uint8_t* bytes, std::size_t size, std::uint64_t bit, unsigned count)
{
    const std::uint64_t word = Load64(bytes, size, std::size_t(bit / 8));
    const unsigned skip = unsigned(bit % 8);
    return (word << skip) >> (64 - count);
}

void ScanMarkers(const std::uint8_t* bytes, std::size_t size, std::size_t from, std::size_t to,
                 std::uint64_t bitBase, std::vector<TBZ2Marker>& markers)
{
    const auto& shifts = Filter().Shifts;
    const std::uint64_t sizeBits = std::uint64_t(size) * 8;
    for (std::size_t k = from; k < to && k + 2 < size; ++k) {
        const unsigned found = shifts[unsigned(bytes[k + 1]) << 8 | bytes[k + 2]];
        if (found == 0)
            continue;
        const std::uint64_t word = Load64(bytes, size, k);
        for (unsigned s = 0; s < 8; ++s) {
            if ((found & (0x101u << s)) == 0 || std::uint64_t(k) * 8 + s + kMagicBits > sizeBits)
                continue;
            const std::uint64_t value = (word >> (16 - s)) & kMagicMask;
            if (value == kBlockMagic || value == kEndMagic)
                markers.push_back({bitBase + std::uint64_t(k) * 8 + s, value == kEndMagic});
        }
    }
}

} // namespace quorin
