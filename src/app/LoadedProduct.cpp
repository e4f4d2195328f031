// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadedProduct.h"

#include "LoadFeedback.h"
#include "ProductError.h"
#include "RenderView.h"

#include <algorithm>

namespace quorin {

namespace {
// Rows painted between two questions whether to stop.
constexpr std::int32_t Band = 256;
} // namespace

std::unique_ptr<TLoadedProduct> OpenAndPaint(const std::string& path, TLoadFeedback& feedback,
                                             const TReadOptions& read, const TRowsPainted& rowsPainted)
{
    auto loaded = std::make_unique<TLoadedProduct>();
    TOpenOptions options;
    options.Read = read;
    bool early = false;
    if (rowsPainted)
        options.EarlyRows = [&](const TProductModel& layout, std::int32_t first, std::int32_t end) {
            early = true;
            RenderNativeRows(layout, *loaded->Colours, *loaded->Raster, first, end);
            rowsPainted(loaded->Raster, end);
        };
    TOpenedProduct opened = OpenProduct(path, options, feedback);
    loaded->Name = opened.FileRead;
    loaded->Read = std::move(opened.Read);
    const TProductModel& model = *loaded->Read.Model;
    loaded->Colours->Prepare(model);

    std::int32_t first = opened.EarlyRowsKept; // the same bytes, coloured the same way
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
