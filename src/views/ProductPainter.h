// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"
#include "ProductModel.h"

#include <cstdint>

namespace quorin {

class TBitmap;
class TColourScale;
class TDisplayScale;

// The colours of a model's cells: the chlorophyll scale for chlor_a and the
// raw layout, the display scale (built for the model's range) otherwise.
// With a scale the person chose, the display scale colours every float
// cell, and index cells take their colours from `Indexed` (the display
// scale's colour of each index's value).
struct TCellColours {
    const TColourScale& Chlorophyll;
    const TDisplayScale& Display;
    const TColourEntry* Indexed = nullptr; // TColourScale::TableSize entries
    bool Chosen = false;

    const TColourEntry* IndexTable() const { return Indexed ? Indexed : Chlorophyll.ColourTable.data(); }
    // Whether native float cells take the display scale.
    bool DisplayFloats(const TProductModel& model) const { return Chosen || model.Scale != TValueScale::Chlorophyll; }
};

// Sizes the bitmap to the model's grid and colours every cell into it at
// 1:1, row 0 on top (the native view). A model without cells leaves the
// sized bitmap as it comes (white).
void PaintNative(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap);

// Colours rows [firstRow, endRow) of an already sized bitmap; lets a view
// fill in while later rows are still arriving.
void PaintRows(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap, std::int32_t firstRow, std::int32_t endRow);

} // namespace quorin
