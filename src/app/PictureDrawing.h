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

// A bitmap's pixels, every one shown.
TRgbaPicture OpaquePicture(const TBitmap& bitmap);

// The view `spec` at `size` as RenderView draws it, without the legend; a
// pixel the painter leaves empty (no position, or one off the product's
// grid) is transparent where nothing was drawn over it (a graticule label
// may stand there).
TRgbaPicture ViewPicture(const TProductModel& model, const TViewSpec& spec, TPictureSize size,
                         const TViewOverlays& overlays, const TScaleChoice& scale);

// The legend of the model's colour scale as a view draws it, alone: cut to
// what it draws, transparent around it.
TRgbaPicture LegendPicture(const TProductModel& model, const TScaleChoice& scale);

} // namespace quorin
