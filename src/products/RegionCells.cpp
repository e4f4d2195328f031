// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionCells.h"

#include "ColourScale.h"
#include "LoadFeedback.h"
#include "ShareWork.h"
#include "SharedCancel.h"
#include "Utils.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

namespace quorin {

namespace {

// Rows handed out together: enough work to be worth a hand-out, few enough
// to keep both processors busy to the end and to stop soon when cancelled.
constexpr std::int32_t RowsPerUnit = 16;
// Fewer cells than this are read on the calling thread alone.
constexpr std::int64_t SharedFromCells = std::int64_t(1) << 18;

constexpr float Missing = std::numeric_limits<float>::quiet_NaN();

} // namespace

// FSelection points at this object's own FOwn, which a copied pointer would go on doing from
// another object; hence the deleted copying.
TRegionCells::TRegionCells(const TProductModel& model, const TGeoRegion& region)
    : FModel(model), FOwn(TCellSelection::OfRegion(model, region)), FSelection(&FOwn)
{
    Prepare();
}

// The model and the selection are only referred to, so both must outlive this object.
TRegionCells::TRegionCells(const TProductModel& model, const TCellSelection& selection)
    : FModel(model), FSelection(&selection)
{
    Prepare();
}

// Without cells, or with a selection that does not fit, this leaves the counts at zero, so that
// ForEachRow has no unit to hand out.
void TRegionCells::Prepare()
{
    if (!FModel.HasCells() || !FSelection->Fits(FModel))
        return;
    FFirstRow = FSelection->FirstRow();
    FEndRow = FSelection->EndRow();
    FCells = FSelection->Cells();
    // Rounded up, so that a short last unit counts too: 40 rows give (40 + 15) / 16 = 2 whole
    // units and one of 8 rows, 3 in all.
    FUnits = FCells == 0 ? 0 : (FEndRow - FFirstRow + RowsPerUnit - 1) / RowsPerUnit;
    // One more than the number of units is a threshold that is never reached, which keeps a small
    // region on the calling thread.
    FSharedFrom = std::int64_t(FCells) < SharedFromCells ? FUnits + 1 : 2;
    // An index cell's value is looked up, not worked out millions of times.
    if (FModel.CellType == TCellType::Index16BE && FCells > 0) {
        // One entry for each 16-bit word, so that Read can look up any index without a range
        // check.
        FIndexValues.resize(65536);
        for (std::uint32_t k = 0; k < 65536; ++k)
            FIndexValues[k] = IsMissingIndex(std::uint16_t(k)) ? Missing : ChlorophyllIndexValue(k);
    }
}

// Built from the same units and threshold as the share in ForEachRow, so that arrays sized by this
// count fit the worker numbers passed there.
unsigned TRegionCells::Workers() const
{
    TSharing sharing;
    sharing.SharedFrom = FSharedFrom;
    return TWorkShare(FUnits, sharing).Workers();
}

void TRegionCells::Read(std::int32_t row, const TColumnSpan& span, float* out) const
{
    // Widened before multiplying, so that the product is not worked out in 32 bits. With 4320
    // columns, row 2 and first column 10 give cell 8650.
    const std::size_t cell = std::size_t(row) * std::size_t(FModel.Columns) + std::size_t(span.First);
    const std::size_t count = std::size_t(span.End - span.First);
    switch (FModel.CellType) {
    case TCellType::Float32:
        std::memcpy(out, FModel.Cells + cell * 4, count * 4);
        return;
    case TCellType::Float32BE: {
        const std::uint8_t* p = FModel.Cells + cell * 4;
        for (std::size_t i = 0; i < count; ++i, p += 4) {
            std::uint32_t word = 0;
            // Copied bytewise because the cells may start at an address that is no multiple of
            // four, as a raster at byte 2502 does. The fill value is compared after the swap, on
            // the real number.
            std::memcpy(&word, p, 4);
            const float value = std::bit_cast<float>(Swap32(word));
            out[i] = FModel.IsFillValue(value) ? Missing : value;
        }
        return;
    }
    case TCellType::Index16BE: {
        const std::uint8_t* p = FModel.Cells + cell * 2;
        for (std::size_t i = 0; i < count; ++i, p += 2)
            out[i] = FIndexValues[(unsigned(p[0]) << 8) | p[1]];
        return;
    }
    }
}

void TRegionCells::ForEachRow(TLoadFeedback* feedback, double progressFrom, double progressTo,
                              const TRowWork& work) const
{
    TSharing sharing;
    sharing.SharedFrom = FSharedFrom;
    const TWorkShare share(FUnits, sharing);
    // One buffer per worker, wide enough for a whole row. The next span overwrites it, so `work`
    // must not keep the pointer it is given.
    std::vector<std::vector<float>> rowValues(share.Workers(), std::vector<float>(std::size_t(FModel.Columns)));
    std::atomic<std::int64_t> done{0};
    StopIfCancelled(feedback);
    share.Units([&](unsigned worker, std::int64_t unit) {
        // Only the calling thread speaks to the feedback: it may not be
        // made for calls from elsewhere.
        if (worker == 0 && feedback) {
            StopIfCancelled(feedback);
            // `done` counts the finished units of all workers: 5 of 10, on the way from 0.5 to 1,
            // tells 0.75.
            feedback->Progress(progressFrom + (progressTo - progressFrom) * double(done.load()) / double(FUnits));
        }
        const std::int32_t first = FFirstRow + std::int32_t(unit) * RowsPerUnit;
        const std::int32_t end = std::min(FEndRow, first + RowsPerUnit);
        float* values = rowValues[worker].data();
        for (std::int32_t r = first; r < end; ++r)
            for (const TColumnSpan& span : FSelection->RowSpans(r)) {
                Read(r, span, values);
                work(worker, unit, r, values, std::size_t(span.End - span.First));
            }
        ++done;
    });
    // Catches a cancel that came after the calling thread's last look, before the end of the
    // progress is told.
    StopIfCancelled(feedback);
    if (feedback)
        feedback->Progress(progressTo);
}

} // namespace quorin
