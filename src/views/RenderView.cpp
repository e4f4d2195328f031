// SPDX-License-Identifier: GPL-3.0-or-later
#include "RenderView.h"

#include "ProductModel.h"
#include "ProductPainter.h"
#include "ProjectedView.h"
#include "ZelMapping.h"

namespace quorin {

namespace {

// The overlays with the legend's room kept clear of the graticule's labels:
// the legend is drawn after them and would hide them.
TViewOverlays WithLegendRoom(const TViewOverlays& overlays, const TBitmap& view, const TModelColours& colours)
{
    // Works on a copy because the caller's overlays are const and may serve other views; rooms the
    // caller already listed stay in force.
    TViewOverlays drawn = overlays;
    for (const TRect& room : ViewLegendRoom(view.Width(), view.Height(), colours.Chosen()))
        drawn.LabelsKeepClear.push_back(room);
    return drawn;
}

std::unique_ptr<TBitmap> RenderNative(const TProductModel* model, const TModelColours& colours,
                                      const TViewOverlays& overlays)
{
    auto raster = std::make_unique<TBitmap>();
    raster->SetPixelFormat(TPixelFormat::pf24bit);
    // Without a model the picture stays unsized, with neither lines nor legend.
    if (!model)
        return raster;
    raster->SetSize(model->Columns, model->Rows);
    // A model without cells still gets its full-size raster and the overlays.
    if (model->HasCells())
        PaintRows(*model, colours.Cells(), *raster, 0, model->Rows);
    if (!raster->Empty())
        RenderNativeOverlays(*raster, model, colours, overlays);
    return raster;
}

} // namespace

void SetUpNativeMapping(TMapping& mapping, std::int32_t width, std::int32_t height)
{
    mapping.SetKind(pkCylEquidistantFull);
    mapping.SetHeight(height);
    mapping.SetWidth(width);
}

std::unique_ptr<TBitmap> RenderView(const TProductModel* model, const TViewSpec& spec, const TViewOverlays& overlays,
                   std::optional<TPictureSize> size, const TScaleChoice& scale)
{
    const TModelColours colours(model, scale);
    // The native path returns before `spec` is read.
    if (!size)
        return RenderNative(model, colours, overlays);
    TMapping mapping;
    SetUpViewMapping(mapping, spec, size->Width, size->Height);
    auto view = std::make_unique<TBitmap>();
    view->SetSize(size->Width, size->Height);
    RenderViewPart(model, colours, mapping, overlays, *view);
    return view;
}

void RenderViewPart(const TProductModel* model, const TModelColours& colours, TMapping& mapping,
                    const TViewOverlays& overlays, TBitmap& part)
{
    // PaintProjected takes a reference, so a default model stands in for null; the temporary lives
    // until the call ends.
    PaintProjected(model ? *model : TProductModel{}, colours.Cells(), mapping, part);
    if (!model || !overlays.Legend) {
        DrawViewOverlays(part, mapping, overlays);
        return;
    }
    // The legend goes last, over the lines. Its room is measured from `part`, not the whole view,
    // so it sits at the bottom of this part.
    DrawViewOverlays(part, mapping, WithLegendRoom(overlays, part, colours));
    DrawViewLegend(part, model, colours);
}

void RenderNativeRows(const TProductModel& model, const TModelColours& colours, TBitmap& raster,
                      std::int32_t firstRow, std::int32_t endRow)
{
    // Only a size mismatch resets the raster, so later calls for the same model keep the rows
    // painted before. A raster that already fits keeps its pixel format too.
    if (raster.Width() != model.Columns || raster.Height() != model.Rows) {
        raster.SetPixelFormat(TPixelFormat::pf24bit);
        raster.SetSizeForPainting(model.Columns, model.Rows);
    }
    PaintRows(model, colours.Cells(), raster, firstRow, endRow);
}

void RenderNativeOverlays(TBitmap& raster, const TProductModel* model, const TModelColours& colours,
                          const TViewOverlays& overlays)
{
    TMapping mapping;
    SetUpNativeMapping(mapping, raster.Width(), raster.Height());
    // The scale widens the graticule for a shrunken display: 4320 x 2160 gives (4320 + 1439) /
    // 1440 = 3 across and (2160 + 719) / 720 = 3 down, so 3.
    DrawViewOverlays(raster, mapping, overlays.Legend ? WithLegendRoom(overlays, raster, colours) : overlays,
                     NativeGraticuleScale(raster.Width(), raster.Height()));
    // Unlike RenderViewPart, this draws a legend even for a null model, as DrawViewLegend then
    // falls back to the chlorophyll scale.
    if (overlays.Legend)
        DrawViewLegend(raster, model, colours);
}

} // namespace quorin
