// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace quorin {

class TNetCdfFile;

// The variable to show: a grid of rows on `lat` by columns on `lon`.
struct TGridVariable {
    int Id = -1;
    std::string Name;
    int LatDimension = -1;
    int LonDimension = -1;
    std::size_t Rows = 0;
    std::size_t Columns = 0;
    // A stack of grids on a third axis: that dimension, its place among
    // the variable's dimensions (0 before lat, 2 after lon), how many
    // bands it holds and the one read (0-based). BandPlace is -1 for a
    // variable of one grid.
    int BandDimension = -1;
    int BandPlace = -1;
    std::size_t Bands = 0;
    std::size_t Band = 0;
};

// The variable named by `requested`; without a name, chlor_a, else the
// first numeric variable on (lat, lon), or on (lat, lon) and one more
// axis before or after them (its band is chosen apart, see
// NetCdfBands.h). Raises EProductFile naming the
// file's variables when there is no such variable or it is no such grid.
TGridVariable ChooseVariable(const TNetCdfFile& file, const std::string& requested, const std::string& fileName);

// The names of every variable ChooseVariable could give on the grid of
// `grid` (the same lat and lon dimensions), coordinates left out, in the
// file's order.
std::vector<std::string> GridVariables(const TNetCdfFile& file, const TGridVariable& grid);

} // namespace quorin
