// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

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
};

// The variable named by `requested`; without a name, chlor_a, else the
// first numeric variable on (lat, lon). Raises EProductFile naming the
// file's variables when there is no such variable or it is no such grid.
TGridVariable ChooseVariable(const TNetCdfFile& file, const std::string& requested, const std::string& fileName);

} // namespace quorin
