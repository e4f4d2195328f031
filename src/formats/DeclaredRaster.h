// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductLayout.h"

#include <cstdint>
#include <string>

namespace quorin {

struct TRasterNotice {
    std::string Notice; // "" when the header agrees, or says nothing
    std::string Reason;
};

// The grid of a raw product comes from its size, which cannot tell a 4 km
// product cut short from a whole 9 km one. When the file's HDF4 header gives
// the length of the raster at byte 2502, that length settles it: a raster
// running past the end of the file is cut short, one of another length than
// the grid needs is not a product of this layout. Where the header cannot be
// read the size alone decides, and nothing is noticed. `bytes` holds the
// file's first `size` bytes of `fileSize`.
TRasterNotice CheckDeclaredRaster(const std::uint8_t* bytes, std::uint64_t size, std::uint64_t fileSize,
                                  const ProductLayout::TGrid& grid, ProductLayout::TCellEncoding encoding,
                                  const std::string& path);

} // namespace quorin
