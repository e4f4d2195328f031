// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductPainter.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ShareWork.h"
#include "Utils.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorin {

namespace {

// The two bytes are joined high byte first: 0x01, 0x02 gives entry 258. The index is not checked,
// so the table needs an entry for each value up to 65535.
void IndexRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourEntry* table)
{
    for (std::int32_t c = 0; c < width; ++c, p += 2, pixel += 3) {
        const unsigned k = (unsigned(p[0]) << 8) | p[1];
        std::memcpy(pixel, &table[k], 3);
    }
}

void BigEndianFloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TColourScale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        std::uint32_t word = 0;
        // Copying the bytes out avoids reading a float through a pointer that may not be aligned.
        // The swap is unconditional, which suits a little-endian processor.
        std::memcpy(&word, p, 4);
        std::memcpy(pixel, &scale.ColourOf(std::bit_cast<float>(Swap32(word))), 3);
    }
}

// Raw float cells in a chosen scale: the fill value is a missing cell, not
// a value below the range.
void ChosenBigEndianFloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const TDisplayScale& scale,
                             const TProductModel& model)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        const float value = std::bit_cast<float>(Swap32(word));
        // The fill value is tested before the scale is asked, since as a plain number it would get
        // a colour like a measured cell's.
        std::memcpy(pixel, model.IsFillValue(value) ? &scale.MissingColour() : &scale.ColourOf(value), 3);
    }
}

// For cells already in the processor's byte order, so nothing is swapped; either scale fits, as
// only ColourOf is needed.
template <class Scale>
void FloatRow(const std::uint8_t* p, std::uint8_t* pixel, std::int32_t width, const Scale& scale)
{
    for (std::int32_t c = 0; c < width; ++c, p += 4, pixel += 3) {
        float value = 0;
        std::memcpy(&value, p, 4);
        std::memcpy(pixel, &scale.ColourOf(value), 3);
    }
}

void PaintRowRange(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap, std::int32_t firstRow, std::int32_t endRow,
                   std::int32_t width)
{
    // The stride comes from the model's columns, not from the painted width: with 1000 four-byte
    // columns and a bitmap 600 wide, each row still starts 4000 bytes after the last. Widening
    // before multiplying keeps large grids from overflowing 32 bits.
    const std::size_t rowBytes = std::size_t(model.Columns) * model.CellWidth();
    for (std::int32_t r = firstRow; r < endRow; ++r) {
        const std::uint8_t* cells = model.Cells + std::size_t(r) * rowBytes;
        std::uint8_t* scanline = bitmap.ScanLine(r);
        switch (model.CellType) {
        case TCellType::Index16BE:
            IndexRow(cells, scanline, width, colours.IndexTable());
            break;
        case TCellType::Float32BE:
            // Without a chosen scale, raw floats take the chlorophyll scale whatever the model's
            // own scale is.
            if (colours.Chosen)
                ChosenBigEndianFloatRow(cells, scanline, width, colours.Display, model);
            else
                BigEndianFloatRow(cells, scanline, width, colours.Chlorophyll);
            break;
        case TCellType::Float32:
            if (colours.DisplayFloats(model))
                FloatRow(cells, scanline, width, colours.Display);
            else
                FloatRow(cells, scanline, width, colours.Chlorophyll);
            break;
        }
    }
}

// Fewer rows than this are painted on the calling thread alone: starting a
// thread would cost more than it saves.
constexpr std::int32_t RowsPerThread = 64;

} // namespace

void PaintRows(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap, std::int32_t firstRow, std::int32_t endRow)
{
    if (!model.HasCells())
        return;
    // Clips to what both the bitmap and the model hold, so callers may pass a range beyond either:
    // rows -5 to 10 over 8 rows become 0 to 8.
    const std::int32_t width = std::min(bitmap.Width(), model.Columns);
    endRow = std::min({endRow, bitmap.Height(), model.Rows});
    firstRow = std::max(firstRow, 0);
    if (firstRow >= endRow) {
        bitmap.Modified();
        return;
    }
    // Rows are independent of each other: a large range is shared out among
    // the processors in contiguous parts.
    ShareRanges(endRow - firstRow, TSharing{.UnitsPerThread = RowsPerThread},
                [&](unsigned, std::int64_t first, std::int64_t end) {
                    PaintRowRange(model, colours, bitmap, firstRow + std::int32_t(first), firstRow + std::int32_t(end), width);
                });
    bitmap.Modified();
}

void PaintNative(const TProductModel& model, const TCellColours& colours, TBitmap& bitmap)
{
    // The size must be set before painting, because PaintRows clips to the bitmap and would leave
    // out whatever did not fit the old one.
    bitmap.SetHeight(model.Rows);
    bitmap.SetWidth(model.Columns);
    PaintRows(model, colours, bitmap, 0, model.Rows);
}

} // namespace quorin
