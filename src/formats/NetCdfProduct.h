// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfCells.h"
#include "PointCell.h"
#include "ProductReader.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quorin {

class TNetCdfFile;

// Memory for `count` float cells: an array of the process's own, or the
// mapping the helper fills for the process that asked for the read.
using TCellMemory = std::function<std::shared_ptr<float[]>(std::size_t count)>;

// The product of an open netCDF file: the variable chosen, placed on the
// globe, described, and its cells read band by band into `memory` (see
// ReadCells; `bandDone` may raise to stop). The same steps for a classic
// file read in the process and a netCDF-4 file read by the helper.
TReadResult ReadNetCdfProduct(const TNetCdfFile& file, const std::string& name, const TReadOptions& options,
                              const TCellMemory& memory, const TBandDone& bandDone);

// The product of an open netCDF file described as ReadNetCdfProduct does,
// without its cells or their display range, and the one cell that holds
// the point (PointCell.h), read alone.
using TNetCdfPoint = TProductPoint;
TNetCdfPoint ReadNetCdfPoint(const TNetCdfFile& file, const std::string& name, const std::string& variable,
                             const TBandChoice& band, double lat, double lon);

} // namespace quorin
