// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CellSelection.h"
#include "ProductModel.h"
#include "RegionStatistics.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace quorin {

class TLoadFeedback;

// The cells of a model in a selection (a box's: those whose centres lie in
// it), read row by row as values. The rows are handed out among the processors in fixed blocks
// (units), so that what is summed per unit and merged in unit order comes
// out the same on any number of threads.
class TRegionCells {
public:
    TRegionCells(const TProductModel& model, const TGeoRegion& region);
    // A selection of another grid's size than the model's holds no cell of it.
    TRegionCells(const TProductModel& model, const TCellSelection& selection);
    TRegionCells(const TRegionCells&) = delete;
    TRegionCells& operator=(const TRegionCells&) = delete;

    // Cells whose centres lie in the region.
    std::uint64_t Cells() const { return FCells; }
    std::int64_t Units() const { return FUnits; }
    // Workers below this are the ones ForEachRow names.
    unsigned Workers() const;

    // The region's part of one row: `count` values, NaN where missing.
    using TRowWork = std::function<void(unsigned worker, std::int64_t unit, std::int32_t row, const float* values,
                                        std::size_t count)>;
    // Reads every row's part, as many parts a row as the selection has
    // spans of columns in it; no two calls with the same worker overlap. Tells the
    // feedback the progress from `progressFrom` to `progressTo`, and throws
    // ELoadCancelled when it cancels.
    void ForEachRow(TLoadFeedback* feedback, double progressFrom, double progressTo, const TRowWork& work) const;

private:
    void Prepare();
    void Read(std::int32_t row, const TColumnSpan& span, float* out) const;

    const TProductModel& FModel;
    TCellSelection FOwn; // a box's
    const TCellSelection* FSelection = nullptr;
    std::int32_t FFirstRow = 0;
    std::int32_t FEndRow = 0;
    std::uint64_t FCells = 0;
    std::int64_t FUnits = 0;
    std::int64_t FSharedFrom = 0;
    std::vector<float> FIndexValues; // by index, for index cells
};

} // namespace quorin
