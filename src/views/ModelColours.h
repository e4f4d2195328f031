// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"
#include "DisplayScale.h"
#include "OutsideBoxes.h"
#include "ProductPainter.h"
#include "ScaleChoice.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

class TProductModel;

// The colours a model's cells are painted in: the chlorophyll scale's
// tables, and the display scale stretched over the model's range for the
// variables that have one, or over the person's chosen scale. Each view may
// own its own, so views are drawn side by side without sharing anything
// that changes.
class TModelColours {
public:
    // The chlorophyll scale alone: enough for a raw product's rows before
    // the product is read whole.
    TModelColours();
    // Ready for `model` (null: the chlorophyll scale alone), in the scale
    // `choice` lays over the model's own.
    explicit TModelColours(const TProductModel* model, const TScaleChoice& choice = {});
    TModelColours(const TModelColours&) = delete;
    TModelColours& operator=(const TModelColours&) = delete;

    // Builds the display scale for `model`'s range, or for the choice laid
    // over it, when it needs one.
    void Prepare(const TProductModel& model, const TScaleChoice& choice = {});

    TCellColours Cells() const
    {
        return {*FChlorophyll, FDisplay, FIndexed ? FIndexed->data() : nullptr, FChosen};
    }
    const TColourScale& Chlorophyll() const { return *FChlorophyll; }
    const TDisplayScale& Display() const { return FDisplay; }
    // Whether a scale of the person's own (not the product's) colours the
    // cells; its legend then shows the out-of-range boxes.
    bool Chosen() const { return FChosen; }
    // Whether a chosen colour table (not the hue ramp) colours the cells.
    bool TableColours() const { return FTableColours; }
    // The boxes beside a chosen scale's legend; none for the product's own.
    const std::vector<TOutsideBox>& Boxes() const { return FBoxes; }

private:
    // The tables are large: on the heap, not on a worker's stack.
    std::unique_ptr<TColourScale> FChlorophyll;
    TDisplayScale FDisplay;
    bool FChosen = false;
    bool FTableColours = false;
    // A chosen scale's colour of each stored index, for index products.
    std::unique_ptr<std::array<TColourEntry, TColourScale::TableSize>> FIndexed;
    std::vector<TOutsideBox> FBoxes;
};

// Why `choice` laid over `model`'s own scale cannot be drawn (a
// logarithmic measure over a range reaching 0 or below), or "". The model's
// colours then keep its own scale.
std::string ScaleProblemFor(const TProductModel& model, const TScaleChoice& choice);

} // namespace quorin
