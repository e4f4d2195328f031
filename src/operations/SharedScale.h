// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <optional>

namespace quorin {

// The colour scale every product of a sequence shares, so that a colour
// means the same value in each of them: the chlorophyll scale is fixed;
// another variable's display range is the first product's.
class TSharedScale {
public:
    // The first product given sets the scale; every later one takes it.
    // True when `model`'s own scale was replaced.
    bool Apply(TProductModel& model);
    bool Known() const { return FFirst.has_value(); }

private:
    struct TScale {
        TValueScale Scale;
        float Min, Max;
    };
    std::optional<TScale> FFirst;
};

} // namespace quorin
