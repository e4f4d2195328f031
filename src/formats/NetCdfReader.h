// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"

#include <cstddef>
#include <string>

namespace quorin {

// netCDF products (netCDF-4/HDF5, classic, 64-bit offset and CDF-5), known
// by their signature: the HDF5 magic, or "CDF" and a version byte of 1, 2
// or 5. The chosen variable is read whole into native floats, north row
// first and from -180 eastwards, every missing cell NaN.
class TNetCdfReader : public TProductReader {
public:
    static const TNetCdfReader& Instance();
    const char* Name() const override { return "netCDF"; }
    bool Accepts(const std::uint8_t* head, std::size_t size) const override;
    TReadResult Read(const std::string& path, const TReadOptions& options) const override;
    // A netCDF-4 file through the session's helper, which reads the one
    // chunk that holds the point; a classic file whole, in this process.
    TProductPoint ReadPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                            TNetCdfPointSession& netCdf) const override;
};

// The same reading from a file's bytes held in memory (`name` stands for the
// file in messages). Raises EProductFile as Read does.
TReadResult ReadNetCdfMemory(const void* data, std::size_t size, const std::string& name, const TReadOptions& options);

} // namespace quorin
