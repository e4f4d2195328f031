// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExtendedPrecision.h"

#include <cmath>
#include <limits>

namespace quorin {

namespace {
using Ext = long double;

// Far more than the error of a double logarithm or power (about one unit in
// the last place) and of the extended one: a double result this far from a
// tipping point is on the same side of it as the exact value, and so is the
// extended result.
constexpr double RelativeSlack = 0x1p-40;

// True when everything within the slack of `d` rounds to the same float.
bool RoundsToOneFloat(double d)
{
    const float f = static_cast<float>(d);
    if (!std::isnormal(f))
        return false;
    // Halfway points between floats are exact in double.
    const double below = (double(f) + double(std::nextafter(f, -std::numeric_limits<float>::infinity()))) / 2;
    const double above = (double(f) + double(std::nextafter(f, std::numeric_limits<float>::infinity()))) / 2;
    const double slack = std::fabs(d) * RelativeSlack;
    return d - slack > below && d + slack < above;
}
} // namespace

float TenToThe(float exponent)
{
    const double d = std::pow(10.0, static_cast<double>(exponent));
    if (RoundsToOneFloat(d))
        return static_cast<float>(d);
    return static_cast<float>(std::pow(10.0L, static_cast<Ext>(exponent)));
}

long double NearestScaleIndex(float value, float intercept, float slope)
{
    const double lg = std::log10(static_cast<double>(value));
    const double q = (lg - intercept) / slope;
    const double nearest = std::nearbyint(q);
    // The parts' errors, magnified by the division: the quotient must be at
    // least this far from a half for the double rounding to be the one.
    const double slack = RelativeSlack * (std::fabs(lg) + std::fabs(intercept)) / std::fabs(slope);
    if (std::isfinite(q) && std::isfinite(slack) && std::fabs(q - nearest) < 0.5 - slack)
        return nearest;
    return std::nearbyint((std::log10(static_cast<Ext>(value)) - intercept) / slope);
}

} // namespace quorin
