// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Colour.h"
#include "Geometry.h"

#include <cstdint>

#include <vector>

namespace quorin {

class TBitmap;
class TCartogList;
class TMapping;
class TModelColours;
class TProductModel;

// What is drawn over a product's cells. The lists are read only, so that
// one list serves any number of views drawn at once.
struct TViewOverlays {
    const TCartogList* Boundaries = nullptr; // coasts and borders, grey
    // The person's own lines (tracks, region outlines), in their colour, in
    // this order over the boundaries.
    std::vector<const TCartogList*> User;
    bool Graticule = false;
    // The colour scale's legend at the bottom of the picture. A window
    // shows its own legend apart from the map, at screen resolution, and
    // leaves it out of the picture.
    bool Legend = true;
    // Where something drawn over the view afterwards (a legend placed
    // elsewhere, a date stamp) would hide the graticule's labels.
    std::vector<TRect> LabelsKeepClear;
};

// Boundaries are grey; the person's own lines are near-white and two pixels
// wide, apart from the boundaries, from every colour of the hue ramp (all
// of full saturation) and from the white of the labels.
constexpr TColor BoundaryColour = clGray;
constexpr TColor UserOverlayColour = 0xFEFEFE;

// The lines and, when asked, the graticule drawn through `mapping` onto
// `view`. `graticuleScale`: see DrawViewGraticule.
void DrawViewOverlays(TBitmap& view, TMapping& mapping, const TViewOverlays& overlays,
                      std::int32_t graticuleScale = 1);

// The graticule in the viewer's colours: meridians and parallels every 30
// degrees, the tropics and polar circles dotted, traced through `mapping` up
// to the edges of `view` and labelled there. `scale`: lines that many pixels
// wide and labels that much larger, for a picture shown shrunk.
void DrawViewGraticule(TBitmap& view, TMapping& mapping, std::int32_t scale = 1,
                       const std::vector<TRect>& labelsKeepClear = {});

// The graticule's scale for the native view of `width` x `height` pixels,
// which the window shows shrunk to fit: large enough that its lines and
// labels still show on a screen-sized fit.
std::int32_t NativeGraticuleScale(std::int32_t width, std::int32_t height);

// What DrawViewLegend covers of a view of `width` x `height` pixels: the
// legend's frame, and beside it the room its boxes of colours outside the
// scale may take when the scale is the person's (`chosen`).
std::vector<TRect> ViewLegendRoom(std::int32_t width, std::int32_t height, bool chosen);

// The legend of the model's scale at the bottom of `view`; the chlorophyll
// scale's without a model.
void DrawViewLegend(TBitmap& view, const TProductModel* model, const TModelColours& colours);

} // namespace quorin
