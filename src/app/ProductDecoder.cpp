/*
 * Turns a raster's raw cells into 24-bit pixels through the colour scale. DecodeCells picks a row
 * decoder by encoding, and each decoder returns the position after its row, which becomes the
 * start of the next.
 */
#include "ProductDecoder.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "Utils.h"

#include <bit>
#include <cstring>

namespace quorin {

namespace {

const std::uint8_t* DecodeIndexRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourScale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 2, pixel += 3) {
        // High byte first: bytes 1 and 2 give 258. The index can reach 65535, so the table needs
        // an entry for each value up to that.
        const unsigned k = (unsigned(p[0]) << 8) | p[1];
        std::memcpy(pixel, &scale.ColourTable[k], 3);
    }
    return p;
}

const std::uint8_t* DecodeFloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourScale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        std::uint32_t word = 0;
        // Copied out because `p` need not be aligned for a 32-bit read; the bytes are then
        // reversed before being taken as a float.
        std::memcpy(&word, p, 4);
        const TColourEntry colour = scale.ValueToColour(std::bit_cast<float>(Swap32(word)));
        std::memcpy(pixel, &colour, 3);
    }
    return p;
}

} // namespace

void DecodeCells(const std::uint8_t* cells, ProductLayout::TCellEncoding encoding, const TColourScale& scale, TBitmap& bitmap)
{
    const std::int32_t width = bitmap.Width();
    const std::uint8_t* p = cells;
    for (std::int32_t r = 0; r < bitmap.Height(); ++r) {
        std::uint8_t* scanline = bitmap.ScanLine(r);
        p = encoding == ProductLayout::TCellEncoding::Float ? DecodeFloatRow(p, scanline, width, scale)
                                                            : DecodeIndexRow(p, scanline, width, scale);
    }
    bitmap.Modified();
}

} // namespace quorin
