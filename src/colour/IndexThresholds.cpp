// SPDX-License-Identifier: GPL-3.0-or-later
#include "IndexThresholds.h"

#include <bit>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace {
constexpr std::uint32_t LargestFinite = 0x7F7FFFFF;

// Monotone over positive finite patterns: -1 below the range, the index in
// it, IndexCount above it.
std::int64_t Clamp(std::int64_t k)
{
    return k < 0 ? -1 : std::min<std::int64_t>(k, TIndexThresholds::IndexCount);
}

// The first pattern whose index is at least k, walking from an estimate.
std::uint32_t FirstPattern(std::int64_t k, std::uint32_t estimate, const std::function<std::int64_t(float)>& exact)
{
    auto index = [&](std::uint32_t bits) { return Clamp(exact(std::bit_cast<float>(bits))); };
    std::uint32_t b = std::clamp<std::uint32_t>(estimate, 1, LargestFinite);
    while (b > 1 && index(b - 1) >= k)
        --b;
    while (b < LargestFinite && index(b) < k)
        ++b;
    return b;
}
} // namespace

bool TIndexThresholds::Build(const std::function<std::int64_t(float)>& exact, const std::function<float(std::int64_t)>& estimate)
{
    for (int k = 0; k <= IndexCount; ++k) {
        const float guess = estimate(k);
        const std::uint32_t start = std::isfinite(guess) && guess > 0 ? std::bit_cast<std::uint32_t>(guess) : 1;
        FFirst[std::size_t(k)] = FirstPattern(k, start, exact);
        if (k > 0 && FFirst[std::size_t(k)] < FFirst[std::size_t(k - 1)])
            return false; // not monotone: no lookup by thresholds
    }
    const std::uint32_t span = FFirst[IndexCount] - FFirst[0];
    const std::uint32_t buckets = span == 0 ? 0 : ((span - 1) >> BucketBits) + 1;
    if (buckets > BucketCapacity)
        return false;
    std::uint32_t k = 0;
    for (std::uint32_t j = 0; j < buckets; ++j) {
        const std::uint32_t start = FFirst[0] + (j << BucketBits);
        while (start >= FFirst[k + 1])
            ++k;
        FBucketStart[j] = std::uint16_t(k);
    }
    return true;
}

} // namespace quorin
