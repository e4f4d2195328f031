// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <string>

namespace quorin {

// A value with three significant digits, as people read measurements
// ("0.0596", "25.3", "1234"); the C locale's decimal point.
std::string SignificantText(double value, int digits = 3);

// The exact-value read-out of one cell: "chlor_a 0.0596 mg m^-3", or
// "chlor_a no data" for a missing cell.
std::string CellValueText(const TProductModel& model, float value);

} // namespace quorin
