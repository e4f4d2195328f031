// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

namespace quorin {

// The figures of one product (P) against another (O), every one of them
// over the same cells: those the chosen operation gave a value, which is
// what "Compared cells" counts. A ratio or a logarithm of a value not above
// zero means nothing, so the ratio-based figures are NaN when a compared
// cell is not above zero in both (only a difference compares such cells):
// taken over fewer cells they would describe another set than the count
// beside them. A figure without a cell to come from is NaN too.
struct TComparisonStatistics {
    std::uint64_t Compared = 0;     // cells the chosen operation gave a value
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
    std::uint64_t Compared = 0;
    std::uint64_t AboveZero = 0; // of the compared cells, above zero in both

    long double Difference = 0;
    long double LogRatio = 0;
    long double AbsoluteLogRatio = 0;
    long double MeanLogP = 0, MeanLogO = 0;
    long double SpreadP = 0, SpreadO = 0, CoSpread = 0;

    // One pair the operation gave a value; the logarithms' sums take it
    // when both are above zero.
    void Add(float p, float o);
    void Merge(const TComparisonSums& other);

private:
    void AddAboveZero(float p, float o);
};

// The figures from the merged sums and the ratios P / O of every compared
// cell above zero in both, in any order; `ratios` is reordered.
TComparisonStatistics FinishComparisonStatistics(const TComparisonSums& sums, std::vector<float>& ratios);

// The median of the values, the mean of the two middle ones for an even
// count, NaN for none; `values` is reordered.
double MedianOf(std::vector<float>& values);

} // namespace quorin
