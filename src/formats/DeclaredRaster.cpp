// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeclaredRaster.h"

#include "FileNames.h"
#include "Hdf4Descriptors.h"

#include <cstdio>

namespace quorin {

// Checks the raster length that the HDF4 header declares against two sizes: the file's own and the
// one the selected grid needs. Hdf4ElementLength finds the declared length in the leading bytes.
// The first disagreement becomes the notice and its reason; agreement, or no length found, gives
// an empty result.
TRasterNotice CheckDeclaredRaster(const std::uint8_t* bytes, std::uint64_t size, std::uint64_t fileSize,
                                  const ProductLayout::TGrid& grid, ProductLayout::TCellEncoding encoding,
                                  const std::string& path)
{
    using namespace ProductLayout;
    const auto declared = Hdf4ElementLength(bytes, size, RasterOffset);
    if (!declared)
        return {};
    // Widened to 64 bits before adding, so that a declared length near the 32-bit limit cannot
    // wrap round and seem to fit.
    const std::uint64_t end = std::uint64_t(RasterOffset) + *declared;
    const std::uint64_t needed = RequiredSize(grid, encoding) - RasterOffset;
    char text[360];
    // Tested before the grid's need, since a cut file may also have selected a smaller grid and
    // would be reported as another format. With the raster at byte 2502, a declared 1000 bytes end
    // at 3502, so a file of 3000 is cut short.
    if (end > fileSize) {
        std::snprintf(text, sizeof text, " holds %llu bytes, but its raster of %llu bytes from byte %u needs %llu.",
                      static_cast<unsigned long long>(fileSize), static_cast<unsigned long long>(*declared), unsigned(RasterOffset),
                      static_cast<unsigned long long>(end));
        return {"File cut short: " + FileNamePart(path) + text,
                CutShortReason() + " The raster's length is the one the file's HDF4 header gives."};
    }
    if (*declared != needed) {
        std::snprintf(text, sizeof text,
                      " The HDF4 header gives a raster of %llu bytes, but the grid of %d x %d cells of %d bytes that the file's size selects needs %llu.",
                      static_cast<unsigned long long>(*declared), grid.Columns, grid.Rows, CellWidth(encoding),
                      static_cast<unsigned long long>(needed));
        // Plain words first: what is wrong, then the figures behind it.
        const std::string plain = grid.Rows == 0
                                      ? "This is not a whole Level-3 mapped product: the file is too small for either grid of the archive."
                                      : "This is not a Level-3 mapped product of the archive's grids: its raster holds another number of cells.";
        return {"Unexpected data format", plain + text};
    }
    return {};
}

} // namespace quorin
