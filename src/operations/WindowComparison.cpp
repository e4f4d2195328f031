// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowComparison.h"

#include "CellsCutShort.h"
#include "ComparisonModel.h"
#include "ComparisonRender.h"
#include "ComparisonText.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "ProductPainter.h"
#include "RenderView.h"

#include <sstream>
#include <vector>

namespace quorin {

namespace {

// A file cut short while it was read is no product to compare with.
void RefuseCutShort(TReadResult& read)
{
    // The notice and its reason are read after DropCellsCutShort has returned true, and become the
    // exception's message and reason.
    if (DropCellsCutShort(read))
        ThrowWithReason(EProductFile(read.Notice), read.NoticeReason);
}

// Uses up `comparison`: its cells go into a model that is then coloured, painted and handed to the
// returned product, so that the change can be drawn like an opened file.
std::unique_ptr<TLoadedProduct> PaintedChange(TProductComparison&& comparison, const TProductModel& product,
                                              const std::string& name)
{
    // The range and the operation are taken out first, because the comparison is moved from when
    // the model is built.
    const TChangeRange range = DefaultChangeRange(comparison);
    const TComparison operation = comparison.Operation;
    auto model = std::make_shared<TProductModel>(ComparisonModel(std::move(comparison), product, range));
    model->Units = ComparisonTitle(operation, product.Units);
    auto change = std::make_unique<TLoadedProduct>();
    change->Name = name;
    change->Colours = std::make_unique<TModelColours>(model.get(), ComparisonScale({}, range));
    PaintNative(*model, change->Colours->Cells(), *change->Raster);
    // Moving the shared pointer hands over ownership without moving the model itself, so the
    // address given to TModelColours above still points to it.
    change->Read.Model = std::move(model);
    return change;
}

} // namespace

std::unique_ptr<TWindowComparison> PrepareComparison(const TProductModelPtr& product, const std::string& other,
                                                     const TReadOptions& read, TLoadFeedback& feedback)
{
    auto result = std::make_unique<TWindowComparison>();
    result->OtherName = other;
    result->Other = OpenAndPaint(other, feedback, read);
    // Comes before the HasCells test, so that a file cut short is refused with its own notice and
    // not as one too small for a grid.
    RefuseCutShort(result->Other->Read);
    const TProductModel& otherModel = *result->Other->Read.Model;
    if (!otherModel.HasCells())
        throw EProductFile("No raster to compare with: the file is too small to hold a product grid.");
    TProductComparison comparison = CompareProducts(*product, otherModel, DefaultComparison(*product), &feedback);
    // The figures must be written while `comparison` is whole; PaintedChange empties it below.
    std::ostringstream figures;
    WriteComparison(comparison, other, figures);
    result->Figures = figures.str();
    result->Change = PaintedChange(std::move(comparison), *product, product->FileName);
    return result;
}

namespace {

// The two sides that show a picture of cells.
std::vector<TLoadedProduct*> PaintedSides(TWindowComparison& comparison)
{
    // Borrowed pointers, good only while `comparison` keeps its products. A side that is null, has
    // no model or has no cells is skipped, so the callers can dereference the model of each one
    // listed.
    std::vector<TLoadedProduct*> sides;
    for (TLoadedProduct* side : {comparison.Other.get(), comparison.Change.get()})
        if (side && side->Read.Model && side->Read.Model->HasCells())
            sides.push_back(side);
    return sides;
}

} // namespace

void DrawComparisonLines(TWindowComparison& comparison, const TViewOverlays& overlays)
{
    // A copy, so that switching the legend off does not reach the caller's overlays.
    TViewOverlays lines = overlays;
    lines.Legend = false;
    for (TLoadedProduct* side : PaintedSides(comparison))
        RenderNativeOverlays(*side->Raster, side->Read.Model.get(), *side->Colours, lines);
}

void RedrawComparisonLines(TWindowComparison& comparison, const TViewOverlays& overlays)
{
    // Repaints the raster from row 0 through the model's row count, which covers the old lines.
    // The new lines have to follow, since painting cells after them would hide them.
    for (TLoadedProduct* side : PaintedSides(comparison))
        RenderNativeRows(*side->Read.Model, *side->Colours, *side->Raster, 0, side->Read.Model->Rows);
    DrawComparisonLines(comparison, overlays);
}

} // namespace quorin
