// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"

#include <string>

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Writes the values of `cells` as a CF netCDF-4 file into `file`, which the
// caller commits; the file is made whole in memory first (at most the size
// of the compressed file): the coordinate variables lat and lon
// (the cells' centres in double precision, lat from the north, lon rising
// past 180 across the seam), the variable under the product's name as
// float32 over (lat, lon) with NaN as _FillValue, its units and long name,
// chunked 256 x 256 and deflated with the shuffle filter, the product's
// name without its folders as the source, and its time coverage as
// CoverageText gives it (from the file, else from the archive's name).
// `productPath` is the product as the person named it; empty: the model's
// file. EFileNotWritten with the library's words when it cannot be written;
// the feedback is told the progress and may cancel (ELoadCancelled).
void WriteNetCdf(const TProductModel& model, const TExportCells& cells, TAtomicFile& file,
                 TLoadFeedback* feedback = nullptr, const std::string& productPath = {});

} // namespace quorin
