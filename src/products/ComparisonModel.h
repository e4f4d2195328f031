// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductComparison.h"
#include "ProductModel.h"

#include <string>

namespace quorin {

// The change a diverging scale is drawn over: no change in its middle and
// as far below it as above. A ratio is symmetric on a logarithmic axis
// (1/4 .. 4 around 1), the other operations on a linear one (-2 .. 2
// around 0).
struct TChangeRange {
    bool Logarithmic = false;
    float Min = -1;
    float NoChange = 0;
    float Max = 1;
};

// The default range: symmetric around no change and holding 98 % of the
// compared cells, so that a few extreme cells (a coast, a cloud edge) do
// not wash the rest out. The 98th percentile of |change| (of |log10 ratio|
// for a ratio), interpolated between neighbouring cells; a range of 1 (a
// factor of 10 for a ratio) when nothing changed or nothing was compared.
TChangeRange DefaultChangeRange(const TProductComparison& comparison);

// What the legend names: the operation on A (the product) and B (the
// other), then the units the operation leaves: a difference keeps the
// variable's ("A - B, mg m^-3"); a ratio and its logarithm are pure
// numbers, and a percent is in %.
std::string ComparisonTitle(TComparison operation, const std::string& units);

// The comparison as a product to draw: the compared cells as native floats
// (missing where not compared) on the comparison's grid, the product's
// variable and names, and the range as its display range. Takes the cells
// out of `comparison`.
TProductModel ComparisonModel(TProductComparison&& comparison, const TProductModel& product,
                              const TChangeRange& range);

} // namespace quorin
