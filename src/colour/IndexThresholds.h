// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace quorin {

// A fast, exact form of a monotone float-to-index function. Positive floats
// are ordered like their bit patterns, so the index of a value is fixed by
// where its pattern falls among 65537 thresholds: the first pattern of every
// index, and the first pattern beyond the last index. Buckets of 1024
// patterns remember the index at their start, so a lookup is a table read
// and a step instead of a logarithm. A bucket narrower than every index
// holds at most one threshold, so that the step is taken without a branch;
// wider indices take a short walk.
class TIndexThresholds {
public:
    static constexpr int IndexCount = 65536;
    static constexpr int BucketBits = 10;
    // Enough buckets for a scale spanning four decades, with room to spare.
    static constexpr int BucketCapacity = 160000;

    // `exact(v)` is the reference: an index 0..65535 for a positive value in
    // range, a negative number below the range, IndexCount or more above it.
    // `estimate(k)` is a value near the lower end of index k (k may be
    // IndexCount: the lower end of what lies above the range). False when
    // the range needs more buckets than there is room for; the lookup must
    // not be used then.
    bool Build(const std::function<std::int64_t(float)>& exact, const std::function<float(std::int64_t)>& estimate);

    // The index of a float's bit pattern, or -1 outside the range (zero,
    // negative values, NaN, infinities and too small or too large values).
    std::int32_t Lookup(std::uint32_t bits) const
    {
        if (bits < FFirst[0] || bits >= FFirst[IndexCount])
            return -1;
        std::uint32_t k = FBucketStart[(bits - FFirst[0]) >> BucketBits];
        k += bits >= FFirst[k + 1] ? 1 : 0;
        while (bits >= FFirst[k + 1])
            ++k;
        return std::int32_t(k);
    }

private:
    std::array<std::uint32_t, IndexCount + 1> FFirst{};
    std::array<std::uint16_t, BucketCapacity> FBucketStart{};
};

} // namespace quorin
