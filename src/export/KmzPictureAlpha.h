// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ExportCells.h"

#include <cstdint>
#include <vector>

namespace quorin {

class TBitmap;

// The alpha of a KMZ's picture of `cells` (one pixel a cell, row after row
// from the north): 0 where the export writes the cell as missing (land, no
// data, outside a drawn region), so that the globe beneath shows there
// rather than black, and 255 elsewhere. `picture` is the cells as drawn with
// their lines; `cellsAlone`, when given, the same cells painted without any
// line: a pixel of a missing cell where the two differ shows a line (a
// coast, the graticule, a track) and stays. Without it, every pixel of a
// missing cell is transparent.
std::vector<std::uint8_t> KmzPictureAlpha(const TProductModel& model, const TExportCells& cells, const TBitmap& picture,
                                          const TBitmap* cellsAlone = nullptr);

} // namespace quorin
