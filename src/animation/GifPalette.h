// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

namespace quorin {

class TBitmap;

struct TGifColour {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
};

// One frame in colour-table form: the table (a power of two from 2 to 256
// entries, as GIF wants, the unused tail black) and a table index per
// pixel, row by row.
struct TGifFrame {
    std::vector<TGifColour> Colours;
    std::vector<std::uint8_t> Indices;
    bool Exact = true; // every pixel keeps its colour
};

// A frame of at most 256 colours gets exactly its own colours, in the order
// they first appear. One with more is mapped onto a fixed cube of 6 reds,
// 7 greens and 6 blues (252 colours, green finest as the eye sees it
// best), without dithering: such frames are rare among views (a hue ramp
// and a few line colours), the cube costs one division per channel where
// a median cut would sort every frame's colours, and flat areas stay flat
// instead of taking dither noise that also compresses badly.
TGifFrame MakeGifFrame(const TBitmap& bitmap);

} // namespace quorin
