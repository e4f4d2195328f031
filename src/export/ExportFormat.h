// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <optional>
#include <string>

namespace quorin {

// The kinds of file an export writes, chosen by the output's extension.
enum class TExportFormat {
    GeoTiff, // .tif, .tiff: the values as a float32 GeoTIFF
    NetCdf,  // .nc: the values as CF netCDF-4
    Csv,     // .csv: latitude,longitude,value of the valid cells
};

// The format the name's extension asks for, in any case; nothing for
// another extension or none.
std::optional<TExportFormat> ExportFormatOf(const std::string& path);

// The extensions an export knows, for messages: ".tif, .tiff, .nc or .csv".
const char* ExportExtensions();

} // namespace quorin
