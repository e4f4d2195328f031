// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstddef>

namespace quorin {

// Adds `count` native float cells (NaN missing) to `summary` and marks it
// known. Sums run in double over pieces of 256 cells, each piece then added
// to the long double: exact for cells within 2^-20 .. 2^20 of one another,
// as product values are, so the order of pieces and bands changes nothing.
void SummarizeCells(const float* cells, std::size_t count, TCellSummary& summary);

// `part` added to `summary` (both describing disjoint cells).
void MergeSummary(TCellSummary& summary, const TCellSummary& part);

} // namespace quorin
