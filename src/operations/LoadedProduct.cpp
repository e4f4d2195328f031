// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadedProduct.h"

#include "LoadFeedback.h"
#include "ProductError.h"
#include "RenderView.h"

#include <algorithm>
#include <memory>

namespace quorin {

namespace {
// Rows painted between two questions whether to stop.
constexpr std::int32_t Band = 256;
// Copies the early rows of a raw product as they become final, and gives
// the model of those rows alone. The copy is made once at the grid's full
// size and only ever grows downwards, so that models told earlier keep
// reading their rows while later ones are written below them.
class TPartialCells {
public:
    TProductModelPtr Add(const TProductModel& layout, std::int32_t first, std::int32_t end)
    {
        const std::size_t rowBytes = std::size_t(layout.Columns) * layout.CellWidth();
        // Rows are written before any model tells of them: no need to clear
        // the copy first.
        if (!FCells || FSize != layout.CellCount() * layout.CellWidth()) {
            FSize = layout.CellCount() * layout.CellWidth();
            FCells = std::make_shared_for_overwrite<std::uint8_t[]>(FSize);
        }
        std::copy(layout.Cells + std::size_t(first) * rowBytes, layout.Cells + std::size_t(end) * rowBytes,
                  FCells.get() + std::size_t(first) * rowBytes);
        auto partial = std::make_shared<TProductModel>(layout);
        partial->Rows = end;
        // The same cell size: the southern edge follows the last row.
        partial->Extent.South = layout.Extent.North - (layout.Extent.North - layout.Extent.South) * end / layout.Rows;
        partial->Cells = FCells.get();
        partial->CellOwner = FCells;
        partial->Summary = {};
        return partial;
    }

private:
    std::shared_ptr<std::uint8_t[]> FCells;
    std::size_t FSize = 0;
};

} // namespace

std::unique_ptr<TLoadedProduct> OpenAndPaint(const std::string& path, TLoadFeedback& feedback,
                                             const TReadOptions& read, const TRowsPainted& rowsPainted,
                                             const TPartialModel& partial, const TModelAdjust& adjust)
{
    auto loaded = std::make_unique<TLoadedProduct>();
    TOpenOptions options;
    options.Read = read;
    bool early = false;
    TPartialCells partialCells;
    if (rowsPainted || partial)
        options.EarlyRows = [&](const TProductModel& layout, std::int32_t first, std::int32_t end) {
            early = true;
            if (rowsPainted) {
                RenderNativeRows(layout, *loaded->Colours, *loaded->Raster, first, end);
                rowsPainted(loaded->Raster, end);
            }
            if (partial && layout.HasCells() && end > first)
                partial(partialCells.Add(layout, first, end));
        };
    TOpenedProduct opened = OpenProduct(path, options, feedback);
    loaded->Name = opened.FileRead;
    loaded->Read = std::move(opened.Read);
    // Early rows were coloured by the model's own scale: they are painted
    // again when the adjustment changed it.
    const bool recoloured = adjust && loaded->Read.Model && adjust(*loaded->Read.Model);
    const TProductModel& model = *loaded->Read.Model;
    loaded->Colours->Prepare(model);

    // The same bytes, coloured the same way; unpainted when only the
    // partial model was asked for.
    std::int32_t first = rowsPainted && !recoloured ? opened.EarlyRowsKept : 0;
    if (first == 0) {
        // A view may still show the early rows of another layout; rows not
        // painted yet hold anything.
        if (early)
            loaded->Raster = std::make_shared<TBitmap>();
        TBitmap& raster = *loaded->Raster;
        raster.SetPixelFormat(TPixelFormat::pf24bit);
        raster.SetHeight(model.Rows);
        raster.SetWidth(model.Columns);
    }
    for (std::int32_t row = first; row < model.Rows; row += Band) {
        if (feedback.Cancelled())
            throw ELoadCancelled();
        const std::int32_t end = std::min(model.Rows, row + Band);
        RenderNativeRows(model, *loaded->Colours, *loaded->Raster, row, end);
        if (rowsPainted)
            rowsPainted(loaded->Raster, end);
    }
    return loaded;
}

} // namespace quorin
