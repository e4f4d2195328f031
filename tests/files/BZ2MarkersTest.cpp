// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Markers.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Zero bytes with `value`'s 48 bits written from bit `at` on.
Bytes WithPattern(std::size_t size, std::uint64_t at, std::uint64_t value)
{
    Bytes bytes(size, 0);
    for (unsigned i = 0; i < kMagicBits; ++i)
        if ((value >> (kMagicBits - 1 - i)) & 1u)
            bytes[(at + i) / 8] |= std::uint8_t(0x80u >> ((at + i) % 8));
    return bytes;
}

} // namespace

// Every bit offset within a byte, for both markers, and a marker that ends on
// the last bit of the data: the filter must let each one through.
TEST(BZ2Markers, FindsBothMarkersAtEveryShiftUpToTheLastBit)
{
    for (const bool end : {false, true}) {
        for (unsigned shift = 0; shift < 8; ++shift) {
            SCOPED_TRACE(testing::Message() << (end ? "end" : "block") << " marker at shift " << shift);
            const std::uint64_t at = 24 + shift;
            const std::size_t size = std::size_t((at + kMagicBits + 7) / 8);
            const Bytes bytes = WithPattern(size, at, end ? kEndMagic : kBlockMagic);
            std::vector<TBZ2Marker> found;
            ScanMarkers(bytes.data(), bytes.size(), 0, bytes.size(), 8000, found);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].Bit, 8000 + at);
            EXPECT_EQ(found[0].End, end);
            EXPECT_EQ(ReadBits(bytes.data(), bytes.size(), at, kMagicBits), end ? kEndMagic : kBlockMagic);

            // Cut by its last byte, or scanned from past its first byte: not found.
            Bytes cut = bytes;
            cut.pop_back();
            found.clear();
            ScanMarkers(cut.data(), cut.size(), 0, cut.size(), 0, found);
            EXPECT_TRUE(found.empty());
            ScanMarkers(bytes.data(), bytes.size(), std::size_t(at / 8) + 1, bytes.size(), 0, found);
            EXPECT_TRUE(found.empty());
        }
    }
}
