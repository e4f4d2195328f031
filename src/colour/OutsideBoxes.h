// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"

#include <string>
#include <vector>

namespace quorin {

class TBitmap;
class TDisplayScale;

// A colour that stands for no place on the legend's bar (values below or
// above the range, missing cells), shown as a small box with its label.
struct TOutsideBox {
    std::string Label;
    TColourEntry Colour;
};

// The boxes of a chosen scale: below, above, and the missing cells' colour
// (`missing`, which depends on how the product stores its cells). Products
// mark land as missing, so one box stands for both.
std::vector<TOutsideBox> OutsideBoxes(const TDisplayScale& scale, const TColourEntry& missing);

// The boxes in a dark frame of their own to the right of the legend at the
// bottom centre of the bitmap, one under another; in a picture too narrow
// for that, side by side in a row over the legend's right end.
void DrawOutsideBoxes(TBitmap& bitmap, const std::vector<TOutsideBox>& boxes);

} // namespace quorin
