#pragma once
#include <memory>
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
// Floats are read straight into the result; other types pass through a
// buffer of a few rows. Raises EProductFile when the cells cannot be read.
std::shared_ptr<float[]> ReadCells(const TNetCdfFile& file, const TGridVariable& grid, const TGridPlacement& placement,
                                   const std::string& fileName);

} // namespace quorin
