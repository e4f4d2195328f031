// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

namespace quorin {

// The figures of one product (P) against another (O) over the cells they
// share. Mean difference is over the cells where both are valid; the
// ratio-based figures over the cells where both are also above zero, since
// a ratio or a logarithm of anything else means nothing. A figure without a
// cell to come from is NaN.
struct TComparisonStatistics {
    std::uint64_t Compared = 0;     // cells the chosen operation gave a value
    std::uint64_t BothValid = 0;    // the cells of the mean difference
    std::uint64_t BothPositive = 0; // the cells of the ratio-based figures
    double MeanDifference = 0;      // mean(P - O)
    double MedianRatio = 0;         // median(P / O)
    double Bias = 0;                // 10^mean(log10(P / O))
    double MeanAbsoluteError = 0;   // 10^mean(|log10(P / O)|)
    double LogCorrelation = 0;      // Pearson's r of log10 P and log10 O
};

// The sums of a part of the cells. Parts are merged in a fixed order, so
// the figures do not depend on how the work was shared; the sums are long
// double because millions of small differences would lose their last digits
// in a double. The logarithms' spreads are kept as running means and sums
// of squared deviations: sums of squares less the square of the sum cancel
// to noise for a field of one value, which has no correlation at all.
struct TComparisonSums {
    std::uint64_t BothValid = 0;
    std::uint64_t BothPositive = 0;
    long double Difference = 0;
    long double LogRatio = 0;
    long double AbsoluteLogRatio = 0;
    long double MeanLogP = 0, MeanLogO = 0;
    long double SpreadP = 0, SpreadO = 0, CoSpread = 0;

    // One pair of valid values (neither NaN).
    void AddValid(float p, float o);
    // Taken from the same pair when both are above zero.
    void AddPositive(float p, float o);
    void Merge(const TComparisonSums& other);
};

// The figures from the merged sums and the ratios P / O of every cell where
// both are above zero, in any order; `ratios` is reordered. `compared`
// is the count of cells the operation gave a value.
TComparisonStatistics FinishComparisonStatistics(const TComparisonSums& sums, std::vector<float>& ratios,
                                                 std::uint64_t compared);

// The median of the values, the mean of the two middle ones for an even
// count, NaN for none; `values` is reordered.
double MedianOf(std::vector<float>& values);

} // namespace quorin
