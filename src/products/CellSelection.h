// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RegionStatistics.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quorin {

class TProductModel;

// Columns [First, End) of one row.
struct TColumnSpan {
    std::int32_t First = 0;
    std::int32_t End = 0;

    bool operator==(const TColumnSpan&) const = default;
};

// A set of cells of a grid of Rows x Columns: for each row, sorted,
// disjoint and not touching column spans. A box of latitude and longitude
// gives every row of its band the same spans; a shape drawn on a
// reprojected view gives each row its own.
class TCellSelection {
public:
    TCellSelection() = default;
    // No cell yet of a grid of that size.
    TCellSelection(std::int32_t rows, std::int32_t columns);
    // Exactly the cells whose centres lie in the box: the cells the
    // figures of a box have always been taken over.
    static TCellSelection OfRegion(const TProductModel& model, const TGeoRegion& region);

    std::int32_t Rows() const { return FRows; }
    std::int32_t Columns() const { return FColumns; }
    // Whether the selection is of a grid of this model's size.
    bool Fits(const TProductModel& model) const;

    // Sets a row's spans, which must be sorted and disjoint within the
    // grid; spans that touch are joined. Rows may be set from several
    // threads at once as long as each is set by one.
    void SetRow(std::int32_t row, std::vector<TColumnSpan> spans);
    std::span<const TColumnSpan> RowSpans(std::int32_t row) const;

    std::uint64_t Cells() const;
    bool Empty() const { return Cells() == 0; }
    bool Contains(std::int32_t row, std::int32_t column) const;
    // The rows [FirstRow, EndRow) and columns [FirstColumn, EndColumn)
    // holding every selected cell; all 0 when none is.
    std::int32_t FirstRow() const;
    std::int32_t EndRow() const;
    std::int32_t FirstColumn() const;
    std::int32_t EndColumn() const;

private:
    std::int32_t FRows = 0;
    std::int32_t FColumns = 0;
    std::vector<std::vector<TColumnSpan>> FSpans; // by row
};

} // namespace quorin
