// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductModel.h"

#include "ColourScale.h"
#include "Utils.h"

#include <bit>
#include <cstring>
#include <limits>

namespace quorin {

// Row and column must lie inside the grid and Cells must be set; CellAt gives such a pair whenever
// it returns true.
float TProductModel::ValueAt(std::int32_t row, std::int32_t column) const
{
    const std::size_t cell = std::size_t(row) * std::size_t(Columns) + std::size_t(column);
    switch (CellType) {
    case TCellType::Index16BE: {
        const std::uint16_t index = IndexAt(row, column);
        return IsMissingIndex(index) ? std::numeric_limits<float>::quiet_NaN() : ChlorophyllIndexValue(index);
    }
    case TCellType::Float32BE: {
        std::uint32_t word = 0;
        // Copied bytewise because a cell in a mapped file need not be aligned for a 4-byte read.
        std::memcpy(&word, Cells + cell * 4, 4);
        const float value = std::bit_cast<float>(Swap32(word));
        return IsFillValue(value) ? std::numeric_limits<float>::quiet_NaN() : value;
    }
    case TCellType::Float32: {
        float value = 0;
        std::memcpy(&value, Cells + cell * 4, 4);
        return value;
    }
    }
    return std::numeric_limits<float>::quiet_NaN();
}

bool TProductModel::CellAt(double lat, double lon, std::int32_t& row, std::int32_t& column) const
{
    if (!HasCells() || !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    const long double height = (static_cast<long double>(Extent.North) - Extent.South) / Rows;
    const long double width = (static_cast<long double>(Extent.East) - Extent.West) / Columns;
    if (!(height > 0) || !(width > 0))
        return false;
    long double east = std::fmod(static_cast<long double>(lon) - Extent.West, 360.0L);
    // fmod keeps the sign of its dividend, hence the added turn: with West at -180, longitude -190
    // gives -10 and then 350, while longitude 180 gives 0, the first column.
    if (east < 0)
        east += 360.0L;
    const long double r = std::floor((Extent.North - static_cast<long double>(lat)) / height);
    const long double c = std::floor(east / width);
    // With 180 rows of one degree, latitude 90 is row 0 and -90 gives r = 180, which is refused.
    // On refusal row and column keep the caller's values.
    if (r < 0 || r >= Rows || c < 0 || c >= Columns)
        return false;
    row = std::int32_t(r);
    column = std::int32_t(c);
    return true;
}

void TProductModel::CellCentre(std::int32_t row, std::int32_t column, double& lat, double& lon) const
{
    const long double height = (static_cast<long double>(Extent.North) - Extent.South) / Rows;
    const long double width = (static_cast<long double>(Extent.East) - Extent.West) / Columns;
    // The half moves from the cell's edge to its middle: one-degree row 0 below North 90 is
    // centred on 89.5.
    lat = double(Extent.North - (row + 0.5L) * height);
    lon = double(Extent.West + (column + 0.5L) * width);
}

} // namespace quorin
