// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cstddef>

namespace quorin {

class TNetCdfFile;
struct TGridVariable;

struct TDisplayRange {
    TValueScale Scale = TValueScale::Chlorophyll;
    float Min = 0.01f;
    float Max = 60.0f;
};

// chlor_a keeps the chlorophyll scale. Any other variable is stretched
// logarithmically when its display_scale says "log", linearly otherwise,
// over display_min..display_max; without them over its valid range
// (unpacked), else over the range of its valid cells. A logarithmic scale
// without a positive range falls back to a linear one.
TDisplayRange ChooseDisplayRange(const TNetCdfFile& file, const TGridVariable& grid, const float* cells, std::size_t count);

} // namespace quorin
