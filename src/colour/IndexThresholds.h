#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace quorin {

// A fast, exact form of a monotone float-to-index function. Positive floats
// are ordered like their bit patterns, so the index of a value is fixed by
// where its pattern falls among 65537 thresholds: the first pattern of every
// index, and the first pattern beyond the last index. Buckets of 4096
// patterns remember the index at their start, so a lookup is a table read
// and a step or two instead of a logarithm.
class TIndexThresholds {
public:
    static constexpr int IndexCount = 65536;
    static constexpr int BucketBits = 12;
    // Enough buckets for a scale spanning four decades, with room to spare.
    static constexpr int BucketCapacity = 40000;

    // `exact(v)` is the reference: an index 0..65535 for a positive value in
    // range, a negative number below the range, IndexCount or more above it.
    // `estimate(k)` is a value near the lower end of index k (k may be
    // IndexCount: the lower end of what lies above the range). False when
    // the range needs more buckets than there is room for; the lookup must
    // not be used then.
    bool Build(const std::function<std::int64_t(float)>& exact, const std::function<float(std::int64_t)>& estimate);

    // No bucket spans more indices than this past its first (Build checks).
    static constexpr int MostSteps = 8;

    // The index of a float's bit pattern, or -1 outside the range (zero,
    // negative values, NaN, infinities and too small or too large values).
    // The thresholds passed within the bucket are counted rather than
    // stepped over, so that how many there are costs no mispredicted branch.
    std::int32_t Lookup(std::uint32_t bits) const
    {
        if (bits < FFirst[0] || bits >= FFirst[IndexCount])
            return -1;
        const std::uint32_t k = FBucketStart[(bits - FFirst[0]) >> BucketBits];
        std::uint32_t passed = 0;
        for (int m = 1; m <= MostSteps; ++m)
            passed += bits >= FFirst[k + std::uint32_t(m)];
        return std::int32_t(k + passed);
    }

private:
    // The thresholds, then MostSteps patterns beyond every float.
    std::array<std::uint32_t, IndexCount + 1 + MostSteps> FFirst{};
    std::array<std::uint16_t, BucketCapacity> FBucketStart{};
};

} // namespace quorin
