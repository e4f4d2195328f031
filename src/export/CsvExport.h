// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Writes "latitude,longitude,value" and then one line for each valid cell
// of `cells`, row by row from the north, each row west to east: the cell's
// centre and its value, each with nine significant digits (enough to give
// back a float value exactly), whatever the locale. Missing cells are left
// out. The bytes go to `file`, which the caller commits. The feedback is
// told the progress and may cancel (ELoadCancelled).
void WriteCsv(const TProductModel& model, const TExportCells& cells, TAtomicFile& file,
              TLoadFeedback* feedback = nullptr);

} // namespace quorin
