// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorin {

// The kinds of file a values export writes; which extension names which
// is the output formats' registry's business, above this library.
enum class TExportFormat {
    GeoTiff, // the values as a float32 GeoTIFF
    NetCdf,  // the values as CF netCDF-4
    Csv,     // latitude,longitude,value of the valid cells
};

} // namespace quorin
