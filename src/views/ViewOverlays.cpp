// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewOverlays.h"

#include "Bitmap.h"
#include "ModelColours.h"
#include "ProductModel.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

namespace quorin {

namespace {
constexpr TColor GraticuleLine = 0xA0A0A0;
constexpr TColor GraticuleText = clWhite;
constexpr TColor GraticuleOutline = clBlack;
constexpr std::int32_t GraticuleStep = 30;
constexpr std::uint8_t AllSpecialParallels = 0x1F;

void DrawLines(TBitmap& view, TMapping& mapping, const TCartogList& lines, TColor colour)
{
    view.Canvas().Pen.Color = colour;
    lines.DrawThrough(view, mapping, 0, 0);
}

// The canvas draws one pixel wide: a second pass one pixel aside gives a
// track that holds its own over the cells.
void DrawWideLines(TBitmap& view, TMapping& mapping, const TCartogList& lines, TColor colour)
{
    view.Canvas().Pen.Color = colour;
    lines.DrawThrough(view, mapping, 0, 0);
    lines.DrawThrough(view, mapping, 1, 1);
}
} // namespace

void DrawViewGraticule(TBitmap& view, TMapping& mapping)
{
    mapping.DrawGraticule(&view, GraticuleStep, GraticuleStep, GraticuleText, GraticuleLine, 0, 0, false,
                          AllSpecialParallels, GraticuleOutline);
}

void DrawViewOverlays(TBitmap& view, TMapping& mapping, const TViewOverlays& overlays)
{
    if (overlays.Boundaries)
        DrawLines(view, mapping, *overlays.Boundaries, BoundaryColour);
    for (const TCartogList* lines : overlays.User)
        if (lines)
            DrawWideLines(view, mapping, *lines, UserOverlayColour);
    if (overlays.Graticule)
        DrawViewGraticule(view, mapping);
}

void DrawViewLegend(TBitmap& view, const TProductModel* model, const TModelColours& colours)
{
    if (!model || model->Scale == TValueScale::Chlorophyll)
        colours.Chlorophyll().DrawColourScale(view);
    else
        colours.Display().DrawLegend(view, model->Units);
}

} // namespace quorin
