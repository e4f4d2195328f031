// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small products held in memory for the export's tests, and where their
// cells lie worked out the plain way, to hold the export against.
#include "ProductModel.h"
#include "RegionReference.h"
#include "Utils.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace exportgrid {

namespace rr = regionreference;

// A grid of distinct values (no two cells alike, so that a cell written in
// the wrong place shows), NaN on every seventh cell.
inline rr::Grid DistinctGrid(int rows, int columns, double north, double south, double west, double east)
{
    rr::Grid grid{rows, columns, north, south, west, east, {}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int cell = r * columns + c;
            grid.Values.push_back(cell % 7 == 3 ? NAN : 0.01f + float(cell) * 0.37f);
        }
    return grid;
}

// A model over the grid's values: native floats with NaN, or the raw
// layout's big-endian floats with the fill value where a value is missing.
struct ModelOf {
    ModelOf(const rr::Grid& grid, quorin::TCellType type)
    {
        for (const float v : grid.Values) {
            const float stored = type == quorin::TCellType::Float32BE && std::isnan(v) ? Model.FillValue : v;
            std::uint32_t word = std::bit_cast<std::uint32_t>(stored);
            if (type == quorin::TCellType::Float32BE)
                word = quorin::Swap32(word);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
            Bytes.insert(Bytes.end(), bytes, bytes + 4);
        }
        Model.Rows = grid.Rows;
        Model.Columns = grid.Columns;
        Model.Extent = {grid.North, grid.South, grid.West, grid.East};
        Model.CellType = type;
        Model.Variable = "chlor_a";
        Model.Units = "mg m^-3";
        Model.Cells = Bytes.data();
    }
    std::vector<std::uint8_t> Bytes;
    quorin::TProductModel Model;
};

// The cell of the grid whose area holds a point, a longitude taken a turn
// at a time into the grid; false outside it.
inline bool CellHolding(const rr::Grid& grid, double lat, double lon, int& row, int& column)
{
    while (lon < grid.West)
        lon += 360;
    while (lon >= grid.East)
        lon -= 360;
    const double height = (grid.North - grid.South) / grid.Rows, width = (grid.East - grid.West) / grid.Columns;
    row = int(std::floor((grid.North - lat) / height));
    column = int(std::floor((lon - grid.West) / width));
    return lon >= grid.West && row >= 0 && row < grid.Rows && column >= 0 && column < grid.Columns;
}

// Whether a cell's centre lies in the box.
inline bool CentreInBox(const rr::Grid& grid, int row, int column, const rr::Box& box)
{
    const double height = (grid.North - grid.South) / grid.Rows, width = (grid.East - grid.West) / grid.Columns;
    const double lat = grid.North - (row + 0.5) * height, lon = grid.West + (column + 0.5) * width;
    return box.South <= lat && lat <= box.North && rr::InLongitudes(lon, box);
}

inline std::uint64_t CellsInBox(const rr::Grid& grid, const rr::Box& box, bool validOnly)
{
    std::uint64_t count = 0;
    for (int r = 0; r < grid.Rows; ++r)
        for (int c = 0; c < grid.Columns; ++c)
            if (CentreInBox(grid, r, c, box) && !(validOnly && std::isnan(grid.Values[std::size_t(r * grid.Columns + c)])))
                ++count;
    return count;
}

} // namespace exportgrid
