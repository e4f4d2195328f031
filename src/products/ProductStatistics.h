// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstdint>

namespace quorin {

// Counts and range of a model's cells. Missing cells are those ValueAt
// gives as NaN; the others are valid.
struct TProductStatistics {
    std::uint64_t Valid = 0;
    std::uint64_t Missing = 0;
    double Min = 0;
    double Mean = 0;
    double Max = 0;
};

TProductStatistics ComputeStatistics(const TProductModel& model);

} // namespace quorin
