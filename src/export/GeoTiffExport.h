// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Writes the values of `cells` as a GeoTIFF into the temporary of `file`,
// which the caller commits once nothing speaks against the file: one band
// of float32, NaN for a missing cell and declared the nodata value, in
// EPSG:4326 (longitude and latitude on WGS 84), tiled 256 x 256 and
// deflate-compressed with the floating-point predictor. The geotransform
// places the grid exactly: the north-west corner of `cells` and its steps.
// The band carries the variable's name as its description and its units.
// EFileNotWritten with GDAL's words when GDAL cannot write; the feedback
// is told the progress and may cancel (ELoadCancelled).
void WriteGeoTiff(const TProductModel& model, const TExportCells& cells, TAtomicFile& file,
                  TLoadFeedback* feedback = nullptr);

} // namespace quorin
