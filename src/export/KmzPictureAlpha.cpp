// SPDX-License-Identifier: GPL-3.0-or-later
#include "KmzPictureAlpha.h"

#include "Bitmap.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quorin {

// Starts with every pixel opaque, then clears those whose exported value is NaN, unless the drawn
// picture differs there from the one without lines.
std::vector<std::uint8_t> KmzPictureAlpha(const TProductModel& model, const TExportCells& cells, const TBitmap& picture,
                                          const TBitmap* cellsAlone)
{
    const std::int32_t width = cells.ColumnCount(), height = cells.Rows;
    // One row and column index serves the cells and both pictures, so a size mismatch would read
    // the wrong pixels or run past a row.
    if (picture.Width() != width || picture.Height() != height ||
        (cellsAlone && (cellsAlone->Width() != width || cellsAlone->Height() != height)))
        throw std::invalid_argument("the picture is not the cells at one pixel a cell");
    std::vector<std::uint8_t> alpha(std::size_t(width) * std::size_t(height), 255);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::uint8_t* drawn = picture.ScanLine(r);
        const std::uint8_t* plain = cellsAlone ? cellsAlone->ScanLine(r) : nullptr;
        std::uint8_t* out = alpha.data() + std::size_t(r) * std::size_t(width);
        for (std::int32_t c = 0; c < width; ++c) {
            if (!std::isnan(ExportedValue(model, cells, cells.FirstRow + r, cells.Columns[std::size_t(c)])))
                continue;
            // Three bytes make a pixel, so column 2 compares bytes 6 to 8. With no plain picture
            // this is false and the missing cell is cleared.
            const bool lineOver = plain && std::memcmp(drawn + std::size_t(c) * 3, plain + std::size_t(c) * 3, 3) != 0;
            if (!lineOver)
                out[c] = 0;
        }
    }
    return alpha;
}

} // namespace quorin
