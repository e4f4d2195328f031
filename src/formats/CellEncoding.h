// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductLayout.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorin {

// The encoding whose cells fill `grid` in exactly `rasterLength` bytes:
// 2 bytes a cell are colour indices, 4 bytes floats. Nothing for any other
// length, or for an empty grid.
std::optional<ProductLayout::TCellEncoding> EncodingForRasterLength(std::uint64_t rasterLength,
                                                                    const ProductLayout::TGrid& grid);

// How the cells of a raw product are stored. The archive names only some
// float products (daily and monthly) by the fragments the name rule knows;
// its 8-day, weekly, yearly and rolling float products carry other names.
// So the file's HDF4 header decides first: when it gives the raster at byte
// 2502 a length of exactly 2 or 4 bytes a cell of `grid` (the grid the
// file's size selects), that length is the cell width. The name decides
// only when there is no such header, or its length fits neither width.
// `bytes` holds the file's first `size` bytes.
ProductLayout::TCellEncoding ChooseCellEncoding(const std::uint8_t* bytes, std::uint64_t size,
                                                const ProductLayout::TGrid& grid, const std::string& path);

} // namespace quorin
