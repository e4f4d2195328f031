// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelColours.h"

#include "ProductModel.h"

namespace quorin {

namespace {
// The second argument is true for every scale but Linear, so a chlorophyll model is resolved the
// same way as a logarithmic one.
TResolvedScale Resolve(const TProductModel& model, const TScaleChoice& choice)
{
    return ResolveScale(choice, model.Scale != TValueScale::Linear, model.DisplayMin, model.DisplayMax);
}

// Index products draw their missing index in the scale's grey, as the
// chlorophyll table's last entry holds it.
TColourEntry IndexMissingColour(const TColourScale& chlorophyll, const TResolvedScale& scale)
{
    // A palette's own missing colour wins; without a palette, or when it names none, the
    // chlorophyll table's last entry serves.
    if (scale.Palette && scale.Palette->Missing)
        return *scale.Palette->Missing;
    return chlorophyll.ColourTable[MissingIndex];
}
} // namespace

TModelColours::TModelColours() : FChlorophyll(std::make_unique<TColourScale>())
{
    FChlorophyll->Build();
}

// Delegating builds the chlorophyll tables first, which Prepare reads for index products.
TModelColours::TModelColours(const TProductModel* model, const TScaleChoice& choice) : TModelColours()
{
    if (model)
        Prepare(*model, choice);
}

void TModelColours::Prepare(const TProductModel& model, const TScaleChoice& choice)
{
    const TResolvedScale scale = Resolve(model, choice);
    // A choice that cannot be drawn is treated like no choice at all: the model keeps its own
    // scale.
    FChosen = !scale.Own && ScaleProblem(scale).empty();
    FTableColours = FChosen && scale.Palette;
    // Drops what an earlier call left, so an early return shows no stale table or boxes. Colours
    // taken from Cells() before this point hold a pointer into the old table and must be taken
    // again.
    FIndexed.reset();
    FBoxes.clear();
    if (!FChosen) {
        if (model.Scale != TValueScale::Chlorophyll)
            FDisplay.Build(model.Scale == TValueScale::Logarithmic, model.DisplayMin, model.DisplayMax);
        return;
    }
    FDisplay.BuildChosen(scale);
    TColourEntry missing = FDisplay.MissingColour();
    if (model.CellType == TCellType::Index16BE) {
        FIndexed = std::make_unique<std::array<TColourEntry, TColourScale::TableSize>>();
        for (std::size_t k = 0; k < FIndexed->size(); ++k)
            (*FIndexed)[k] = FDisplay.ValueToColour(FChlorophyll->ValueTable[k]);
        // The loop coloured the missing index like a measured value; this overwrites it, and the
        // same colour then goes to the legend's boxes.
        missing = (*FIndexed)[MissingIndex] = IndexMissingColour(*FChlorophyll, scale);
    }
    FBoxes = OutsideBoxes(FDisplay, missing);
}

std::string ScaleProblemFor(const TProductModel& model, const TScaleChoice& choice)
{
    return ScaleProblem(Resolve(model, choice));
}

} // namespace quorin
