// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RgbaPicture.h"

#include <array>
#include <string>

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Where a picture lies in a coordinate reference system.
struct TPictureGeoreference {
    // The CRS as GDAL reads a user's input: "EPSG:4326" or a PROJ string;
    // empty for a picture whose projection no CRS names.
    std::string Crs;
    // GDAL's geotransform: the outer edge of pixel (0, 0) and the steps of
    // a column and of a row, in the CRS's units (degrees or metres).
    std::array<double, 6> Transform{0, 1, 0, 0, 0, 1};
};

// Writes the picture as a GeoTIFF of four bands of bytes (red, green, blue
// and alpha, the alpha declared as such) into the temporary of `file`, which
// the caller commits: tiled 256 x 256, deflate-compressed with the
// horizontal predictor. EFileNotWritten with GDAL's words when GDAL cannot
// write or does not read the CRS; the feedback is told the progress and may
// cancel (ELoadCancelled).
void WritePictureGeoTiff(const TRgbaRows& picture, const TPictureGeoreference& place, TAtomicFile& file,
                         TLoadFeedback* feedback = nullptr);

} // namespace quorin
