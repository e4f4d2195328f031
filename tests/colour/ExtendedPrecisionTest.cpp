// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScale.h"
#include "ExtendedPrecision.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>

using namespace quorin;

namespace {
// Holds TenToThe and NearestScaleIndex to results worked in long double, rounding the powers to
// float only once, at the end. Each function has one test of chosen cases, and the powers also get
// a sweep over many exponents. The references are only as good as the platform's long double:
// where it is no wider than double, they lose their extra precision.
float ExtendedPower(float exponent) { return static_cast<float>(std::pow(10.0L, static_cast<long double>(exponent))); }

// std::nearbyint follows the current rounding mode, by default to nearest with halves to even.
long double ExtendedIndex(float value, float intercept, float slope)
{
    return std::nearbyint((std::log10(static_cast<long double>(value)) - intercept) / slope);
}
} // namespace

TEST(ExtendedPrecision, PowersOfTenAreTheExtendedOnesRounded)
{
    struct Case { const char* name; float exponent; };
    const Case cases[] = {
        {"exact power", 2.0f},
        {"one", 0.0f},
        {"the scale's foot", -2.0f},
        // Their double powers lie close to a halfway point between floats.
        {"scale index 34385", -0x1.e946b8p-11f},
        {"scale index 46148", 0x1.5daa78p-1f},
        {"beyond the largest float", 38.6f},
        {"below the smallest normal float", -38.5f},
        {"below every float", -46.0f},
    };
    // Comparing bits also tells zeros of different sign apart, which == would not.
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(TenToThe(c.exponent)), std::bit_cast<std::uint32_t>(ExtendedPower(c.exponent))) << c.name;
    int differences = 0;
    // Positive floats sort like their bit patterns, so an integer step of 4099 climbs from 1e-4 to
    // 38, with the same number of samples in each full power of two.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1e-4f); bits < std::bit_cast<std::uint32_t>(38.0f); bits += 4099) {
        const float e = std::bit_cast<float>(bits);
        differences += TenToThe(e) != ExtendedPower(e) || TenToThe(-e) != ExtendedPower(-e);
    }
    EXPECT_EQ(differences, 0);
}

TEST(ExtendedPrecision, ScaleIndicesRoundHalvesToEvenAsInExtendedPrecision)
{
    struct Case { const char* name; float value, intercept, slope; long double index; };
    // First case: (log10(1) + 0.5) / 1 = 0.5, which goes to 0.
    const Case cases[] = {
        {"a half rounds down to even", 1.0f, -0.5f, 1.0f, 0},
        {"one and a half rounds up to even", 1.0f, -1.5f, 1.0f, 2},
        {"two and a half rounds down to even", 100.0f, -0.5f, 1.0f, 2},
        {"near a half through inexact constants", 10.0f, -0.05f, 0.1f, 10},
        {"below the scale", 0.001f, -2.0f, ChlorophyllSlope(), -17201},
        {"a steep slope", 3.4e38f, -2.0f, 1e-30f, ExtendedIndex(3.4e38f, -2.0f, 1e-30f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestScaleIndex(c.value, c.intercept, c.slope), c.index) << c.name;
        EXPECT_EQ(NearestScaleIndex(c.value, c.intercept, c.slope), ExtendedIndex(c.value, c.intercept, c.slope)) << c.name;
    }
}
