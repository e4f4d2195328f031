// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewOverlays.h"

#include "Bitmap.h"
#include "GraticuleView.h"
#include "ModelColours.h"
#include "ProductModel.h"
#include "ProjectedView.h"
#include "ScaleLook.h"
#include "ViewPresets.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <algorithm>
#include <cstring>

namespace quorin {

namespace {
constexpr TColor GraticuleLine = 0xA0A0A0;
constexpr TColor GraticuleText = clWhite;
constexpr TColor GraticuleOutline = clBlack;
constexpr std::int32_t GraticuleStep = 30;
constexpr std::uint8_t AllSpecialParallels = 0x1F;
// The native view is shown shrunk to fit the window, one picture pixel for
// each screen pixel: a graticule n times wider than one pixel in this many
// survives a fit of the picture into this size (a 9 km grid's 4320 columns
// into 1440 screen pixels keep every third).
constexpr std::int32_t NativeFitWidth = 1440;
constexpr std::int32_t NativeFitHeight = 720;
// Room enough for the boxes a chosen scale draws beside its legend (three
// boxes labelled "below", "above", "no data").
constexpr std::int32_t ChosenBoxesWidth = 110;
constexpr std::int32_t ChosenBoxesHeight = 30;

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

// The lines are projected forward, which knows nothing of where the view's
// inverse stops giving a pixel its own position (beyond the cone's cut, the
// cells there are empty): there the lines are taken out again, so that they
// never run where no cell can be. The graticule comes after: it keeps to
// what the view shows by itself, and its labels may sit on the empty part.
void ClearBeyondTheWorld(TBitmap& view, const TMapping& mapping)
{
    if (mapping.FKind != pkLambertConformalConic && mapping.FKind != pkGreatCircle &&
        mapping.FKind != pkVanDerGrinten)
        return;
    const TColourEntry background{std::uint8_t((ViewBackground >> 16) & 0xFF),
                                  std::uint8_t((ViewBackground >> 8) & 0xFF), std::uint8_t(ViewBackground & 0xFF)};
    for (std::int32_t y = 0; y < view.Height(); ++y) {
        std::uint8_t* pixel = view.ScanLine(y);
        for (std::int32_t x = 0; x < view.Width(); ++x, pixel += 3)
            if (!WithinWorldOnce(mapping, x, y))
                std::memcpy(pixel, &background, 3);
    }
    view.Modified();
}
} // namespace

void DrawViewGraticule(TBitmap& view, TMapping& mapping, std::int32_t scale, const std::vector<TRect>& labelsKeepClear)
{
    TGraticuleLook look;
    look.Step = GraticuleStep;
    look.Specials = AllSpecialParallels;
    look.Line = GraticuleLine;
    look.Text = GraticuleText;
    look.Outline = GraticuleOutline;
    look.Scale = scale;
    look.KeepClear = labelsKeepClear;
    DrawGraticuleOnView(view, mapping, look);
}

std::int32_t NativeGraticuleScale(std::int32_t width, std::int32_t height)
{
    const std::int32_t across = (width + NativeFitWidth - 1) / NativeFitWidth;
    const std::int32_t down = (height + NativeFitHeight - 1) / NativeFitHeight;
    return std::max<std::int32_t>(1, std::max(across, down));
}

void DrawViewOverlays(TBitmap& view, TMapping& mapping, const TViewOverlays& overlays, std::int32_t graticuleScale)
{
    if (overlays.Boundaries)
        DrawLines(view, mapping, *overlays.Boundaries, BoundaryColour);
    for (const TCartogList* lines : overlays.User)
        if (lines)
            DrawWideLines(view, mapping, *lines, UserOverlayColour);
    ClearBeyondTheWorld(view, mapping);
    if (overlays.Graticule)
        DrawViewGraticule(view, mapping, graticuleScale, overlays.LabelsKeepClear);
}

std::vector<TRect> ViewLegendRoom(std::int32_t width, std::int32_t height, bool chosen)
{
    using namespace ScaleLook;
    const std::int32_t left = (width - BarWidth) / 2 - FrameSide;
    const std::int32_t right = (width + BarWidth) / 2 + FrameSide;
    std::vector<TRect> room{{left, height - FrameTop, right, height - FrameBottom}};
    if (chosen) {
        // The boxes' column beside the frame, or their row over its right
        // end in a narrow view: room for either, their labels a word each.
        room.push_back({right, height - FrameTop, right + ChosenBoxesWidth, height - FrameBottom});
        room.push_back({right - ChosenBoxesWidth * 2, height - FrameTop - ChosenBoxesHeight, right, height - FrameTop});
    }
    return room;
}

void DrawViewLegend(TBitmap& view, const TProductModel* model, const TModelColours& colours)
{
    if (model && colours.Chosen()) {
        colours.Display().DrawLegend(view, model->Units);
        DrawOutsideBoxes(view, colours.Boxes());
    } else if (!model || model->Scale == TValueScale::Chlorophyll)
        colours.Chlorophyll().DrawColourScale(view);
    else
        colours.Display().DrawLegend(view, model->Units);
}

} // namespace quorin
