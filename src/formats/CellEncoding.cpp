// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellEncoding.h"

#include "Hdf4Descriptors.h"

namespace quorin {

using ProductLayout::TCellEncoding;

// Settles how wide a raw product's cells are from the raster length its HDF4 header declares, with
// the file name as the fallback. ChooseCellEncoding looks the length up, and
// EncodingForRasterLength compares it with the grid's cell count.
std::optional<TCellEncoding> EncodingForRasterLength(std::uint64_t rasterLength, const ProductLayout::TGrid& grid)
{
    const std::uint64_t cells = std::uint64_t(grid.Rows) * std::uint64_t(grid.Columns);
    if (cells == 0)
        return std::nullopt;
    // For 4320 rows of 8640 columns, 37324800 cells, a length of 74649600 gives ScaledIndex and
    // 149299200 gives Float.
    for (const TCellEncoding encoding : {TCellEncoding::ScaledIndex, TCellEncoding::Float})
        if (rasterLength == cells * std::uint64_t(ProductLayout::CellWidth(encoding)))
            return encoding;
    return std::nullopt;
}

TCellEncoding ChooseCellEncoding(const std::uint8_t* bytes, std::uint64_t size, const ProductLayout::TGrid& grid,
                                 const std::string& path)
{
    if (const auto declared = Hdf4ElementLength(bytes, size, ProductLayout::RasterOffset))
        if (const auto encoding = EncodingForRasterLength(*declared, grid))
            return *encoding;
    return ProductLayout::EncodingForName(path);
}

} // namespace quorin
