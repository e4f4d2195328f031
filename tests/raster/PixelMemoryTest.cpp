// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

using namespace quorin;

// Sizes on both sides of where pixels stop coming from the heap: every byte
// must be there.
TEST(PixelMemory, EveryByteOfEverySizeIsWritable)
{
    constexpr std::size_t MiB = std::size_t(1) << 20;
    for (const std::size_t size : {std::size_t(1), 3 * MiB, 8 * MiB - 1, 8 * MiB, 8 * MiB + 1, 21 * MiB + 7}) {
        SCOPED_TRACE(size);
        TPixelMemory memory(size);
        ASSERT_NE(memory.get(), nullptr);
        EXPECT_EQ(memory.size(), size);
        // Filling the whole block touches every byte asked for, so a block that is too short, even
        // by the odd 7 bytes of the last size, can fail here. The first and last bytes are then
        // read back.
        std::memset(memory.get(), 0x5A, size);
        EXPECT_EQ(memory.get()[0], 0x5A);
        EXPECT_EQ(memory.get()[size - 1], 0x5A);
    }
}

TEST(PixelMemory, NothingIsHeldForNoBytesOrAfterAMove)
{
    const TPixelMemory none(0);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);

    TPixelMemory big(16 << 20);
    // The address is kept to show that moving hands over the same block instead of copying it. The
    // source must end up empty, and the assignment must replace the 5 bytes held before with both
    // the block and its size.
    std::uint8_t* const bytes = big.get();
    TPixelMemory moved(std::move(big));
    EXPECT_EQ(moved.get(), bytes);
    EXPECT_FALSE(big);
    TPixelMemory assigned(5);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.get(), bytes);
    EXPECT_EQ(assigned.size(), std::size_t(16 << 20));
    EXPECT_FALSE(moved);
}
