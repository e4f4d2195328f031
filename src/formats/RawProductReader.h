// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorin {

// The raw layout: a marker word at byte 28 that must read 2502, the raster
// from byte 2502 on, the grid chosen by the file's size and the cell
// encoding by the raster's length in the HDF4 header, or else by the file's
// name (CellEncoding.h). The cells stay in the mapped file.
class TRawProductReader : public TProductReader {
public:
    static const TRawProductReader& Instance();
    const char* Name() const override { return "raw L3m"; }
    bool Accepts(const std::uint8_t*, std::size_t) const override { return true; }
    TReadResult Read(const std::string& path, const TReadOptions& options) const override;
};

// The raw layout read from bytes in memory: `bytes` holds the file's first
// `size` bytes of `claimedSize` (the file's length, which chooses the grid).
// Nothing past `size` is read. The model's cells point into `bytes` only
// when the whole raster lies inside them; the caller keeps them alive. `name`
// chooses the cell encoding where the header does not, and names the file
// in notices.
TReadResult ReadRawProductBytes(const std::uint8_t* bytes, std::size_t size, std::uint64_t claimedSize,
                                const std::string& name);

} // namespace quorin
