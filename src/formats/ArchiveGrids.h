// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace quorin {

// The two global grids of the archive's mapped products, and nothing else
// says how large they are: readers number them in the model's ProductGrid,
// and the raw layout chooses between them by the file's size.
struct TArchiveGrid {
    std::int32_t Rows = 0;
    std::int32_t Columns = 0;
    std::uint8_t ProductGrid = 0; // 0 none of the archive's grids
};

constexpr TArchiveGrid FourKmGrid{4320, 8640, 1};
constexpr TArchiveGrid NineKmGrid{2160, 4320, 2};
constexpr TArchiveGrid ArchiveGrids[] = {FourKmGrid, NineKmGrid};

// The archive grid of that size, or 0 for any other.
constexpr std::uint8_t ArchiveGridNumber(std::size_t rows, std::size_t columns)
{
    for (const TArchiveGrid& grid : ArchiveGrids)
        if (rows == std::size_t(grid.Rows) && columns == std::size_t(grid.Columns))
            return grid.ProductGrid;
    return 0;
}

} // namespace quorin
