// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"
#include "RenderView.h"
#include "RgbaPicture.h"
#include "ScaleChoice.h"

#include <memory>

namespace quorin {

class TProductModel;

// The native view (the product's grid at 1:1, the overlays' lines and
// graticule over it, no legend) cut to `cells`.
std::unique_ptr<TBitmap> NativeBitmap(const TProductModel& model, const TViewOverlays& overlays,
                                      const TScaleChoice& scale, const TExportCells& cells);

// A bitmap's pixels a row at a time, every one shown; the bitmap must
// outlive the rows.
TRgbaRows OpaqueRows(const TBitmap& bitmap);

// The view `spec` at `size` as RenderView draws it, without the legend, and
// the same cells painted over another ground, which tells the pixels that
// show nothing.
struct TDrawnView {
    std::unique_ptr<TBitmap> View;
    std::unique_ptr<TBitmap> Ground;
};
TDrawnView DrawView(const TProductModel& model, const TViewSpec& spec, TPictureSize size,
                    const TViewOverlays& overlays, const TScaleChoice& scale);

// The drawn view's pixels a row at a time: a pixel the painter left empty
// (no position, or one off the product's grid) is transparent where nothing
// was drawn over it (a graticule label may stand there). `drawn` must
// outlive the rows.
TRgbaRows ViewRows(const TDrawnView& drawn);

// The legend of the model's colour scale as a view draws it, alone: cut to
// what it draws, transparent around it.
TRgbaPicture LegendPicture(const TProductModel& model, const TScaleChoice& scale);

} // namespace quorin
