// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin {

void TComparisonSums::Add(float p, float o)
{
    ++Compared;
    Difference += static_cast<long double>(p) - static_cast<long double>(o);
    if (p > 0 && o > 0)
        AddAboveZero(p, o);
}

void TComparisonSums::AddAboveZero(float p, float o)
{
    ++AboveZero;
    // The logarithms in double are good to the last digit a float holds;
    // only their sums need the longer type.
    const long double lp = std::log10(double(p));
    const long double lo = std::log10(double(o));
    LogRatio += lp - lo;
    AbsoluteLogRatio += std::fabs(lp - lo);
    const long double n = AboveZero;
    const long double dp = lp - MeanLogP, dq = lo - MeanLogO;
    MeanLogP += dp / n;
    MeanLogO += dq / n;
    SpreadP += dp * (lp - MeanLogP);
    SpreadO += dq * (lo - MeanLogO);
    CoSpread += dp * (lo - MeanLogO);
}

void TComparisonSums::Merge(const TComparisonSums& other)
{
    if (other.AboveZero > 0) {
        const long double a = AboveZero, b = other.AboveZero, n = a + b;
        const long double dp = other.MeanLogP - MeanLogP, dq = other.MeanLogO - MeanLogO;
        MeanLogP += dp * b / n;
        MeanLogO += dq * b / n;
        SpreadP += other.SpreadP + dp * dp * a * b / n;
        SpreadO += other.SpreadO + dq * dq * a * b / n;
        CoSpread += other.CoSpread + dp * dq * a * b / n;
    }
    Compared += other.Compared;
    AboveZero += other.AboveZero;
    Difference += other.Difference;
    LogRatio += other.LogRatio;
    AbsoluteLogRatio += other.AbsoluteLogRatio;
}

double MedianOf(std::vector<float>& values)
{
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const std::size_t half = values.size() / 2;
    const auto middle = values.begin() + std::ptrdiff_t(half);
    std::nth_element(values.begin(), middle, values.end());
    const double upper = *middle;
    if (values.size() % 2 == 1)
        return upper;
    // The lower middle is the largest of the half below the upper one.
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + upper) / 2;
}

namespace {

// Pearson's r; NaN when either side has no spread (a field of one value
// correlates with nothing).
double Correlation(const TComparisonSums& s)
{
    if (!(s.SpreadP > 0) || !(s.SpreadO > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // Rounding may carry a perfect correlation a hair past 1.
    return double(std::clamp(s.CoSpread / std::sqrt(s.SpreadP * s.SpreadO), -1.0L, 1.0L));
}

} // namespace

TComparisonStatistics FinishComparisonStatistics(const TComparisonSums& sums, std::vector<float>& ratios)
{
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    TComparisonStatistics s;
    s.Compared = sums.Compared;
    s.MeanDifference = sums.Compared > 0 ? double(sums.Difference / sums.Compared) : None;
    s.MedianRatio = s.Bias = s.MeanAbsoluteError = s.LogCorrelation = None;
    if (sums.AboveZero == 0 || sums.AboveZero != sums.Compared)
        return s;
    s.MedianRatio = MedianOf(ratios);
    s.Bias = double(std::pow(10.0L, sums.LogRatio / sums.AboveZero));
    s.MeanAbsoluteError = double(std::pow(10.0L, sums.AbsoluteLogRatio / sums.AboveZero));
    s.LogCorrelation = Correlation(sums);
    return s;
}

} // namespace quorin
