// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"
#include "ModelColours.h"
#include "ViewOverlays.h"
#include "ViewPresets.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace quorin {

class TMapping;
class TProductModel;

// The size of a reprojected view's picture.
struct TPictureSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The one way to draw a product: the picture of `model` as a view shows it,
// with its cells, the boundaries, the person's lines, the graticule when
// asked, and the legend. Without a size, the native view: the model's own
// grid at 1:1, whatever projection `spec` names; with one, the view `spec`
// names at that size. It keeps no state and opens no file: any number of views may be
// drawn at once, on any threads, of one model or of several. `scale`: the
// person's colour scale over the product's own (see TModelColours).
std::unique_ptr<TBitmap> RenderView(const TProductModel* model, const TViewSpec& spec, const TViewOverlays& overlays,
                   std::optional<TPictureSize> size, const TScaleChoice& scale = {});

// A part of a reprojected view: `mapping` is set up for the whole view (see
// SetUpViewMapping), its offsets place `part` (already sized) within it, and
// it is the caller's own. The legend is drawn only with a model, and when
// the overlays ask for it.
void RenderViewPart(const TProductModel* model, const TModelColours& colours, TMapping& mapping,
                    const TViewOverlays& overlays, TBitmap& part);

// The native view in steps, for a view that fills in while its product
// arrives. Sizes `raster` to the model's grid when it has another size (the
// rows not painted yet hold anything), then colours rows [firstRow, endRow).
void RenderNativeRows(const TProductModel& model, const TModelColours& colours, TBitmap& raster,
                      std::int32_t firstRow, std::int32_t endRow);
// Then the lines and, when the overlays ask for it, the legend over it, once
// every row is painted.
void RenderNativeOverlays(TBitmap& raster, const TProductModel* model, const TModelColours& colours,
                          const TViewOverlays& overlays);

// The mapping that gives the native view's pixels their positions: the
// whole globe over a raster of that size.
void SetUpNativeMapping(TMapping& mapping, std::int32_t width, std::int32_t height);

} // namespace quorin
