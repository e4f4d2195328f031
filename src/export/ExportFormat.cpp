// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportFormat.h"

#include <cctype>

namespace quorin {

// Finds an export's format from the extension of the last part of a path, whatever its case. A dot
// in a folder's name does not count: "a.b/Map.TIFF" is a GeoTIFF, "a.b/map" nothing.
std::optional<TExportFormat> ExportFormatOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // ".tif" alone is a hidden file without an extension.
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string extension = name.substr(dot + 1);
    // The cast matters: tolower is undefined for the negative values a plain char may hold.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "tif" || extension == "tiff")
        return TExportFormat::GeoTiff;
    if (extension == "nc")
        return TExportFormat::NetCdf;
    if (extension == "csv")
        return TExportFormat::Csv;
    return std::nullopt;
}

// Kept by hand in step with the extensions ExportFormatOf compares.
const char* ExportExtensions()
{
    return ".tif, .tiff, .nc or .csv";
}

} // namespace quorin
