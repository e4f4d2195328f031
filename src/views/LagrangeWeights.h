// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorin {

// The weights of the quadratic through nodes at t = 0, 1/2 and 1.
struct TQuadraticWeights {
    double W[3];
    explicit TQuadraticWeights(double t) : W{2 * (t - 0.5) * (t - 1), -4 * t * (t - 1), 2 * t * (t - 0.5)} {}
    double Of(const double (&f)[3]) const { return W[0] * f[0] + W[1] * f[1] + W[2] * f[2]; }
    double Of(double a, double b, double c) const { return W[0] * a + W[1] * b + W[2] * c; }
};

// The weights of the cubic through nodes at t = -1, 0, 1 and 2, used between
// the middle two.
struct TCubicWeights {
    double W[4];
    explicit TCubicWeights(double t)
        : W{-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
            (t + 1) * t * (t - 1) / 6}
    {
    }
    double Of(const double* f) const { return W[0] * f[0] + W[1] * f[1] + W[2] * f[2] + W[3] * f[3]; }
};

// Between the middle nodes of a cubic through four equally spaced nodes, the
// error is at most this times the largest fourth difference of the function
// at that spacing (max |(t+1) t (t-1) (t-2)| / 4! on [0, 1]), and the
// weights' absolute values add up to at most CubicLebesgue.
constexpr double CubicErrorPerFourthDifference = 0.5625 / 24;
constexpr double CubicLebesgue = 1.25;

inline double FourthDifference(const double* f, int stride)
{
    return f[0] - 4 * f[stride] + 6 * f[2 * stride] - 4 * f[3 * stride] + f[4 * stride];
}

} // namespace quorin
