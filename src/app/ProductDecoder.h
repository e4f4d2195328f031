#pragma once
#include "ProductLayout.h"

#include <cstdint>

namespace quorin {

class TBitmap;
class TColourScale;

// Colours every cell of a raster straight into the bitmap's scanlines, one
// row per scanline. `cells` points at row 0 of the raster and must hold
// bitmap height x width cells of the given encoding; nothing is copied or
// allocated on the way.
void DecodeCells(const std::uint8_t* cells, ProductLayout::TCellEncoding encoding, const TColourScale& scale, TBitmap& bitmap);

} // namespace quorin
