// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonRender.h"

#include "InputFiles.h"
#include "AtomicFile.h"
#include "BitmapPng.h"
#include "CellsCutShort.h"
#include "LineOverlays.h"
#include "ProductOpening.h"
#include "ScaleLoading.h"
#include "ComparisonModel.h"
#include "StreamFeedback.h"
#include "DivergingPalette.h"
#include "ModelColours.h"
#include "RenderView.h"

#include <memory>
#include <ostream>

namespace quorin {

// Draws the change between two products as one picture: both are opened whole, compared, turned
// into a model of changes and painted like a product. ComparisonScale fills only what the choice
// leaves open, and the palette comes last because it depends on the measure settled just before
// it.
TScaleChoice ComparisonScale(const TScaleChoice& chosen, const TChangeRange& range)
{
    TScaleChoice scale = chosen;
    if (!scale.Range)
        scale.Range = TScaleRange{range.Min, range.Max};
    if (!scale.Logarithmic)
        scale.Logarithmic = range.Logarithmic;
    if (!scale.Palette)
        scale.Palette = DivergingPalette(*scale.Logarithmic);
    return scale;
}

int RenderComparison(const std::string& outputPng, const std::string& product, const std::string& other,
                     std::optional<TComparison> operation, std::ostream& errors, const TReadOptions& options,
                     const TRenderRequest& view, const std::vector<std::string>& overlays)
{
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        // Checked before anything is opened, so that a clash costs no load.
        RefuseOverwritingAny(outputPng, PictureInputs({product, other}, view, overlays));
        const TLineOverlays lines(overlays);
        // Both read with the same options, so that --variable picks the same
        // variable from both.
        std::optional<TOpenedProduct> a = OpenWhole(product, options, feedback);
        if (!a)
            return 1;
        std::optional<TOpenedProduct> b = OpenWhole(other, options, feedback);
        if (!b)
            return 1;
        // The file really read is known only after opening and is checked as well as the name
        // given.
        for (const TOpenedProduct* opened : {&*a, &*b})
            RefuseOverwriting(outputPng, opened->FileRead);
        const TProductModel& model = *a->Read.Model;
        WarnOfUnusedReadOptions(options, model, errors);
        // The default depends on the first product's model, so it can only be settled once that is
        // open.
        const TComparison chosen = operation.value_or(DefaultComparison(model));
        // The order matters: the first model is the product, the second what it is compared with,
        // and swapping them would turn the change around.
        TProductComparison comparison = CompareProducts(model, *b->Read.Model, chosen, &feedback);
        // A file cut short while its cells were read voids the comparison.
        for (TReadResult* result : {&a->Read, &b->Read})
            if (DropCellsCutShort(*result)) {
                feedback.ShowProblem(result->Notice, result->NoticeReason);
                return 1;
            }
        // Taken before the next line moves the comparison away.
        const TChangeRange range = DefaultChangeRange(comparison);
        TProductModel change = ComparisonModel(std::move(comparison), model, range);
        // The title stands in for the units, which is how the legend comes to name the operation.
        change.Units = ComparisonTitle(chosen, model.Units);
        const TScaleChoice scale = ComparisonScale(LoadScaleChoice(view.Scale), range);
        // A scale that cannot draw this change ends with status 2, apart from the 1 of a failed
        // opening or write.
        if (const std::string problem = ScaleProblemFor(change, scale); !problem.empty()) {
            errors << "quorin: the colour scale of the comparison: " << problem << "\n";
            return 2;
        }
        // A native view passes no size; otherwise the requested width and height apply.
        const std::optional<TPictureSize> size =
            view.Native() ? std::nullopt : std::optional<TPictureSize>(TPictureSize{view.Width, view.Height});
        const std::unique_ptr<TBitmap> picture = RenderView(&change, view.Spec, lines.Drawn(view), size, scale);
        if (!SaveBitmapPng(*picture, outputPng)) {
            errors << "Cannot write " << outputPng << "\n";
            return 1;
        }
        return 0;
    });
}

} // namespace quorin
