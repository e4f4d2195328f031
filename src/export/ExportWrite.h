// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"
#include "ExportFormat.h"

#include <string>

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// Writes the values of `cells` in `format` into the temporary of `file`,
// which the caller commits: the one place that picks the writer, for the
// command line and the window alike. `productPath` is the product as the
// person named it, whose name may tell its time where the file read (the
// twin of a .bz2) does not; empty: the model's file. Each writer's
// exceptions pass through.
void WriteExport(const TProductModel& model, const TExportCells& cells, TExportFormat format, TAtomicFile& file,
                 TLoadFeedback* feedback = nullptr, const std::string& productPath = {});

} // namespace quorin
