// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"
#include "RenderView.h"
#include "RgbaPicture.h"
#include "ScaleChoice.h"

namespace quorin {

class TProductModel;

// The native view (the product's grid at 1:1, the overlays' lines and
// graticule over it, no legend) cut to `cells`, every pixel shown.
TRgbaPicture NativePicture(const TProductModel& model, const TViewOverlays& overlays, const TScaleChoice& scale,
                           const TExportCells& cells);

// The view `spec` at `size` as RenderView draws it, without the legend; a
// pixel to which the engine gives no position, or a position off the
// product's grid, is transparent where nothing was drawn over it (a
// graticule label may stand there).
TRgbaPicture ViewPicture(const TProductModel& model, const TViewSpec& spec, TPictureSize size,
                         const TViewOverlays& overlays, const TScaleChoice& scale);

// The legend of the model's colour scale as a view draws it, alone: cut to
// what it draws, transparent around it.
TRgbaPicture LegendPicture(const TProductModel& model, const TScaleChoice& scale);

} // namespace quorin
