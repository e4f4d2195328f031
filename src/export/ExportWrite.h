// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"
#include "ExportFormat.h"

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Writes the values of `cells` in `format` into the temporary of `file`,
// which the caller commits: the one place that picks the writer, for the
// command line and the window alike. Each writer's exceptions pass through.
void WriteExport(const TProductModel& model, const TExportCells& cells, TExportFormat format, TAtomicFile& file,
                 TLoadFeedback* feedback = nullptr);

} // namespace quorin
