// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"
#include "ProductReader.h"
#include "RegionStatistics.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// `quorin --export OUT [--region W,S,E,N] PRODUCT`.
extern const TCommand ExportCommandEntry;
// `quorin --export OUT.tif --rgb|OUT.kmz [VIEW OPTIONS] [--region W,S,E,N]
// PRODUCT`: the picture as drawn, the same word's second form.
extern const TCommand PictureExportCommandEntry;

// Whether --export's arguments ask for the picture: --rgb among them, or an
// output ending in .kmz.
bool ExportsPicture(const std::vector<std::string>& arguments);

// Writes the values of a product's cells, or of those whose centres lie in
// `region`, for other programs: a GeoTIFF or a CSV list, as the output's
// extension says. Returns the exit status: 0; 2 for an output or a region
// that makes no sense (an unknown extension, a CSV of the whole globe, a
// region without a cell); 1 with the reason for a product that cannot be
// read or a file that cannot be written, when nothing is left under the
// output's name. Messages go to `errors`.
int ExportProduct(const std::string& output, const std::string& product, std::ostream& errors,
                  const TReadOptions& options = {}, const std::optional<TGeoRegion>& region = std::nullopt);

} // namespace quorin
