// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"
#include "RegionStatistics.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quorin {

class TCellSelection;
class TLoadFeedback;

// An axis a histogram cannot be drawn on: no bins, an empty or reversed
// range, or a logarithmic axis that does not start above zero.
class EHistogramAxis : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Counts of a region's valid values in bins of equal width from Low to
// High: equal in value, or on a logarithmic axis equal in log10 (the axis
// of a variable that varies by factors). A value on an inner edge counts in
// the bin above it and High in the last bin, as numpy's histogram counts.
// Values below Low (on a logarithmic axis also those at or below zero)
// count as Below, those above High as Above; missing cells count nowhere.
struct TRegionHistogram {
    double Low = 0;
    double High = 0;
    bool Logarithmic = false;
    std::vector<std::uint64_t> Counts;
    std::uint64_t Below = 0;
    std::uint64_t Above = 0;

    // The lower edge of bin k; Edge(Counts.size()) is High.
    double Edge(std::size_t k) const;
    // The bin of a value within Low..High.
    std::size_t BinOf(double value) const;
};

// The histogram of the model's cells in the region, shared among the
// processors; the counts do not depend on how. Throws EHistogramAxis for an
// axis that makes no sense, ELoadCancelled when the feedback cancels.
TRegionHistogram ComputeRegionHistogram(const TProductModel& model, const TGeoRegion& region, std::size_t bins,
                                        double low, double high, bool logarithmic, TLoadFeedback* feedback = nullptr);
// The same over any set of cells of the model's grid.
TRegionHistogram ComputeRegionHistogram(const TProductModel& model, const TCellSelection& selection,
                                        std::size_t bins, double low, double high, bool logarithmic,
                                        TLoadFeedback* feedback = nullptr);

} // namespace quorin
