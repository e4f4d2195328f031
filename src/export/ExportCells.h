// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"
#include "RegionStatistics.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quorin {

// A region whose cells cannot make one grid of output: no cell centre lies
// in it, or it takes two parts of a grid that does not go round the globe.
// The person asked for something that makes no sense for this product.
class ERegionNotExportable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The cells an export writes, as a grid of its own: a run of rows and a run
// of columns of the product, in the order they are written. A region across
// the seam of a grid that goes round the globe (170..-170 on -180..180)
// joins the grid's east end to its west end, so that the output stays one
// grid of equal steps whose longitudes run on past the seam (170..190).
struct TExportCells {
    std::int32_t FirstRow = 0;
    std::int32_t Rows = 0;
    std::vector<std::int32_t> Columns; // the product's columns, west to east
    // The output grid's north-west corner and its steps, in degrees.
    double West = 0;
    double North = 0;
    double CellWidth = 0;
    double CellHeight = 0;
    // Whether a cell of the grid above belongs to what is written; cells it
    // turns down are written as missing (left out of a list). Empty: all.
    std::function<bool(std::int32_t row, std::int32_t column)> Keeps;

    std::int32_t ColumnCount() const { return std::int32_t(Columns.size()); }
    std::uint64_t CellCount() const { return std::uint64_t(Rows) * Columns.size(); }
};

// The whole grid without a region; with one, the cells whose centres lie in
// it (TGeoRegion::Contains). ERegionNotExportable when that is no grid.
TExportCells SelectExportCells(const TProductModel& model, const std::optional<TGeoRegion>& region);

// Any set of the grid's cells, as a region drawn on a map gives it.
struct TCellSet {
    std::int32_t FirstRow = 0; // the rows that hold a cell of the set
    std::int32_t EndRow = 0;
    std::vector<bool> ColumnsUsed; // for each column of the grid: a cell of the set lies in it
    std::function<bool(std::int32_t row, std::int32_t column)> Contains;
};

// The smallest grid that holds every cell of the set: its rows, and the
// shortest run of columns that holds every column used, over the seam when
// the product's grid goes round the globe and that run is the shorter one.
// Cells of that grid outside the set are written as missing.
// ERegionNotExportable when the set holds no cell.
TExportCells SelectExportCells(const TProductModel& model, const TCellSet& set);

// The value written for a cell of `cells`: NaN when missing or turned down.
inline float ExportedValue(const TProductModel& model, const TExportCells& cells, std::int32_t row,
                           std::int32_t column)
{
    if (cells.Keeps && !cells.Keeps(row, column))
        return std::numeric_limits<float>::quiet_NaN();
    return model.ValueAt(row, column);
}

} // namespace quorin
