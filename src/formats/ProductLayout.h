// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ArchiveGrids.h"

#include <cstdint>
#include <string>

namespace quorin {

// How the viewer reads a Level-3 mapped chlorophyll product: a big-endian
// 16-bit raster offset at byte 28 that must read 2502, then the raster from
// byte 2502 on, row 0 (the northern edge) first, with no padding between rows.
namespace ProductLayout {

constexpr std::uint64_t MarkerOffset = 28;
constexpr std::uint64_t MarkerEnd = MarkerOffset + 2;
constexpr std::uint16_t RasterOffset = 2502;

// Files up to these sizes (the header plus a raster of 2-byte cells) hold no
// grid, or the smaller grid. Both limits are strict.
constexpr std::uint64_t SmallGridThreshold = 18664902;
constexpr std::uint64_t LargeGridThreshold = 74652102;

enum class TCellEncoding { ScaledIndex, Float };

using TGrid = TArchiveGrid;

TGrid GridForSize(std::uint64_t fileSize);

// Float cells for the daily and monthly chlorophyll-a products, whose names
// carry one of four fragments (in any letter case); 2-byte colour indices
// for every other name. Only the name part of the path is looked at.
TCellEncoding EncodingForName(const std::string& path);

constexpr int CellWidth(TCellEncoding encoding) { return encoding == TCellEncoding::Float ? 4 : 2; }

// Bytes a product needs to hold its whole raster.
constexpr std::uint64_t RequiredSize(const TGrid& grid, TCellEncoding encoding)
{
    return RasterOffset + std::uint64_t(grid.Rows) * std::uint64_t(grid.Columns) * std::uint64_t(CellWidth(encoding));
}

// The size thresholds are those of index rasters of the two grids.
static_assert(SmallGridThreshold == RequiredSize(NineKmGrid, TCellEncoding::ScaledIndex));
static_assert(LargeGridThreshold == RequiredSize(FourKmGrid, TCellEncoding::ScaledIndex));

// "File cut short: NAME holds SIZE bytes, but a product of ... needs ...":
// the notice for a raw product whose file is too short for its grid.
std::string CutShortMessage(const std::string& path, std::uint64_t fileSize, const TGrid& grid, TCellEncoding encoding);

// The reasons behind the notices of the raw layout, in words a person
// reading them understands; the figures stay in the notices.
// A file too short for its raster.
std::string CutShortReason();
// A file whose size selects no grid.
std::string NoGridReason();
// A file without the marker word 2502 at byte 28: `fileSize` bytes, of which
// the marker reads `marker` when there are enough of them (nothing else).
std::string WrongMarkerReason(std::uint64_t fileSize, const std::uint16_t* marker);

} // namespace ProductLayout
} // namespace quorin
