// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Colour.h"
#include "ColourScale.h"
#include "ProductModel.h"
#include "ProductPainter.h"

#include <cstdint>

namespace quorin {

class TBitmap;
class TMapping;

// The background of a reprojected view where a pixel has no position.
constexpr TColor ViewBackground = 0x000000;

// Colours every pixel of `view` (already sized) through `mapping`: the
// mapping's PixelToGeo gives the pixel's position, the model the cell there,
// the colours its colour; pixels without a position, or off the grid, get
// `background`. The mapping's size is that of the whole view and its offsets
// place `view` within it. Rows are shared out over `threads` threads; 0:
// as many as SharingThreads gives (one per processor unless fixed).
void PaintProjected(const TProductModel& model, const TCellColours& colours, const TMapping& mapping, TBitmap& view,
                    TColor background = ViewBackground, unsigned threads = 0);

// The colour of one cell, as the native view paints it.
TColourEntry CellColour(const TProductModel& model, const TCellColours& colours, std::int32_t row, std::int32_t column);

} // namespace quorin
