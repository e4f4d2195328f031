// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfChunks.h"
#include "ProductModel.h"

#include <cstddef>
#include <functional>
#include <string>

namespace quorin {

class TNetCdfFile;
struct TGridPlacement;
struct TGridVariable;

// The grid's cells as native floats: north row first, column 0 at the
// western edge, every missing cell NaN. A cell is missing when its stored
// value equals _FillValue (the type's default fill without one) or a
// missing_value, or lies outside valid_range / valid_min / valid_max, all
// compared in stored units. A packed variable (scale_factor, add_offset) is
// unpacked as stored * scale_factor + add_offset in double, rounded once.
// The rows are read in bands of the chunk height (or about 8 MB), and
// `bandDone` hears of each band once it is in place; it may raise to stop
// the read. A stacked variable gives its one band (grid.Band): only the
// chunks that hold it are read. A chunked netCDF-4 variable is decoded from its chunks' stored
// bytes on every processor (NetCdfChunks.h); otherwise the library reads
// floats straight into `cells` (rows x columns) and other types through a
// buffer of one band. Raises EProductFile when the cells cannot be read.
// Gives what it learnt of the cells on the way.
struct TCellsRead {
    TCellSummary Summary; // not known after a read by the library
    // The variable's chunks and those the file does not store, whose cells
    // are the fill value and so missing; zeros when not stored in chunks.
    TChunkCount Chunks;
};
using TBandDone = std::function<void(std::size_t rowsDone, std::size_t rows)>;
TCellsRead ReadCells(const TNetCdfFile& file, const TGridVariable& grid, const TGridPlacement& placement, float* cells,
                       const std::string& fileName, const TBandDone& bandDone);

// One cell at the model's `row` and `column` (north row first, column 0 at
// the western edge), as ReadCells gives it: unpacked, NaN when missing.
// The library reads only the chunk that holds it. Raises EProductFile when
// it cannot be read.
float ReadCell(const TNetCdfFile& file, const TGridVariable& grid, const TGridPlacement& placement, std::size_t row,
               std::size_t column, const std::string& fileName);

// Refuses, before anything is allocated for them, cells that would need
// more than half the memory the system has available: EProductFile with
// the figures in its reason.
void CheckCellMemory(const TGridVariable& grid, const std::string& fileName);

} // namespace quorin
