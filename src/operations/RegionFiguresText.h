// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RegionStatistics.h"

#include <iosfwd>
#include <string>

namespace quorin {

// "W, S, E, N": a box as --region takes it and --info prints it.
std::string RegionBoxText(const TGeoRegion& region);
// The figures --info prints of a region after its "Region:" line, from
// "Cells:" to the percentiles, one "Label: value" a line.
void WriteRegionFigures(const TRegionStatistics& statistics, std::ostream& out);

} // namespace quorin
