#pragma once
#include "ProductReader.h"

namespace quorin {

// The raw layout: a marker word at byte 28 that must read 2502, the raster
// from byte 2502 on, the grid chosen by the file's size and the cell
// encoding by the file's name. The cells stay in the mapped file.
class TRawProductReader : public TProductReader {
public:
    static const TRawProductReader& Instance();
    const char* Name() const override { return "raw L3m"; }
    bool Accepts(const std::uint8_t*, std::size_t) const override { return true; }
    TReadResult Read(const std::string& path, const TReadOptions& options) const override;
};

} // namespace quorin
