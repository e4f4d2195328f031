// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductPainter.h"

#include <memory>

namespace quorin {

class TProductModel;

// The colours a model's cells are painted in: the chlorophyll scale's
// tables, and the display scale stretched over the model's range for the
// variables that have one. Each view may own its own, so views are drawn
// side by side without sharing anything that changes.
class TModelColours {
public:
    // The chlorophyll scale alone: enough for a raw product's rows before
    // the product is read whole.
    TModelColours();
    // Ready for `model` (null: the chlorophyll scale alone).
    explicit TModelColours(const TProductModel* model);
    TModelColours(const TModelColours&) = delete;
    TModelColours& operator=(const TModelColours&) = delete;

    // Builds the display scale for `model`'s range when it needs one.
    void Prepare(const TProductModel& model);

    TCellColours Cells() const { return {*FChlorophyll, FDisplay}; }
    const TColourScale& Chlorophyll() const { return *FChlorophyll; }
    const TDisplayScale& Display() const { return FDisplay; }

private:
    // The tables are large: on the heap, not on a worker's stack.
    std::unique_ptr<TColourScale> FChlorophyll;
    TDisplayScale FDisplay;
};

} // namespace quorin
