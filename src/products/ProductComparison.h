// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ComparisonStatistics.h"
#include "ProductModel.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorin {

class TLoadFeedback;

// How a cell of the product (P) is set against the same cell of the other
// (O).
enum class TComparison : std::uint8_t {
    Difference, // P - O
    Ratio,      // P / O
    LogRatio,   // log10(P / O)
    Percent,    // 100 (P - O) / O
};

// "difference", "ratio", "log-ratio", "percent"; false for any other name.
bool ComparisonByName(const std::string& name, TComparison& comparison);
const char* ComparisonName(TComparison comparison);
// The names in order, comma-separated, for messages.
const char* ComparisonNames();

// Variables shown on a logarithmic scale (chlorophyll among them) vary by
// factors, not by amounts: they are compared by ratios and averaged
// geometrically.
bool IsLogarithmicVariable(const TProductModel& model);
// log-ratio for a logarithmic variable, difference for a linear one.
TComparison DefaultComparison(const TProductModel& model);

// Two products that cannot be set cell against cell.
class EProductsNotComparable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Neither grid divides the other into whole cells over the same extent.
class EGridsDoNotNest : public EProductsNotComparable {
public:
    using EProductsNotComparable::EProductsNotComparable;
};
// The products hold different variables.
class EDifferentVariables : public EProductsNotComparable {
public:
    using EProductsNotComparable::EProductsNotComparable;
};

// The product against the other on the coarser of their two grids.
struct TProductComparison {
    TComparison Operation = TComparison::Difference;
    bool Logarithmic = false;
    std::int32_t Rows = 0;
    std::int32_t Columns = 0;
    TGeoExtent Extent;
    // Row 0 first, NaN where the cell was not compared.
    std::vector<float> Cells;
    TComparisonStatistics Statistics;
};

// Compares `product` (P) with `other` (O). A finer grid is first reduced
// to the coarser one: each coarse cell takes the mean of the valid fine
// cells it covers (geometric, of those above zero, for a logarithmic
// variable), missing when none qualifies. Raises EDifferentVariables and
// EGridsDoNotNest with their reasons, and ELoadCancelled when the feedback
// (optional) asks to stop; its Progress hears the fraction done.
TProductComparison CompareProducts(const TProductModel& product, const TProductModel& other, TComparison operation,
                                   TLoadFeedback* feedback = nullptr);

} // namespace quorin
