// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rounding to the nearest integer, halves to even, and conversion to a pixel
// integer, without library calls or changes of the x87 control word: the
// transforms run once per boundary vertex, nearbyint saves and restores the
// whole floating-point environment, and a direct extended-to-integer
// conversion switches the rounding mode twice.
//
// Adding 1.5 * 2^63 (1.5 * 2^52 for double) moves a value of magnitude below
// 2^62 (2^51) to where the unit in the last place is 1, so the addition itself
// rounds to an integer, halves to even in the default rounding mode;
// subtracting the constant again is exact. The compiler keeps both steps: it
// re-associates floating-point arithmetic only under -ffast-math, which the
// build does not use. Larger magnitudes are already integers or fall back to
// rint, which rounds the same way.
#include <cmath>
#include <cstdint>

namespace quorin {

inline long double RoundHalfEven(long double v)
{
    constexpr long double shifter = 0x1.8p63L;
    if (std::fabs(v) < 0x1p62L)
        return (v + shifter) - shifter;
    return std::rint(v);
}

inline double RoundHalfEven(double v)
{
    constexpr double shifter = 0x1.8p52;
    if (std::fabs(v) < 0x1p51)
        return (v + shifter) - shifter;
    return std::rint(v);
}

// An integral value known to lie in the 32-bit range, converted through
// double (exact there) so that the conversion is a single SSE instruction.
inline std::int32_t ToInt32(long double integral)
{
    return static_cast<std::int32_t>(static_cast<double>(integral));
}

} // namespace quorin
