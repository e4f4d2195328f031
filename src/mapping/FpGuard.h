// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Guarded arithmetic. A guarded block must stop at the first division by
// zero, invalid operation or overflow, as if the hardware had raised it. The
// floating-point status flags are not reliable for this under optimisation
// (the compiler may move pure arithmetic across the flag tests), so every
// operation that can fault is done through TFpCheck, which tests its operands
// and result in the open and remembers the fault. After a fault the
// operations return 0, so that nothing non-finite travels further; the block
// tests Faulted() before it writes anything.
#include <cfloat>
#include <cmath>

namespace quorin {

enum class TFpFault : unsigned char { None, ZeroDivide, Invalid, Overflow };

class TFpCheck {
public:
    bool Faulted() const { return FFault != TFpFault::None; }
    TFpFault Fault() const { return FFault; }

    // A finite intermediate; NaN is an invalid operation, infinity an overflow.
    long double Finite(long double v)
    {
        if (std::isnan(v))
            return Raise(TFpFault::Invalid);
        if (std::isinf(v))
            return Raise(TFpFault::Overflow);
        return v;
    }

    long double Div(long double a, long double b)
    {
        if (b == 0)
            return Raise(a == 0 || std::isnan(a) ? TFpFault::Invalid : TFpFault::ZeroDivide);
        return Finite(a / b);
    }

    long double Sqrt(long double v)
    {
        if (!(v >= 0))
            return Raise(TFpFault::Invalid);
        return Finite(std::sqrt(v));
    }

    long double Ln(long double v)
    {
        if (v == 0)
            return Raise(TFpFault::ZeroDivide);
        if (!(v > 0))
            return Raise(TFpFault::Invalid);
        return Finite(std::log(v));
    }

    // Real power: a negative base is invalid (the exponents here are never
    // meant as integers), zero to a non-positive power divides by zero.
    long double Pow(long double base, long double exponent)
    {
        if (exponent == 0)
            return 1;
        if (base == 0)
            return exponent > 0 ? 0 : Raise(TFpFault::ZeroDivide);
        if (!(base > 0))
            return Raise(TFpFault::Invalid);
        return Finite(std::pow(base, Finite(exponent)));
    }

    // arcsin and arccos through the two-argument arc tangent, so that an
    // argument beyond 1 in magnitude faults in the square root.
    long double ArcSin(long double v) { return Finite(std::atan2(v, Sqrt(1 - v * v))); }
    long double ArcCos(long double v) { return Finite(std::atan2(Sqrt(1 - v * v), v)); }

    // Storing into single precision overflows beyond its range.
    float Single(long double v)
    {
        v = Finite(v);
        if (std::fabs(v) > static_cast<long double>(FLT_MAX))
            return static_cast<float>(Raise(TFpFault::Overflow));
        return static_cast<float>(v);
    }

private:
    long double Raise(TFpFault fault)
    {
        if (FFault == TFpFault::None)
            FFault = fault;
        return 0;
    }

    TFpFault FFault = TFpFault::None;
};

// Throws EMathError for a fault outside any guard.
void ThrowMathError(TFpFault fault);

} // namespace quorin
