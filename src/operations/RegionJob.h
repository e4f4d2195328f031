// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CellSelection.h"
#include "ProductModel.h"
#include "RegionHistogram.h"
#include "RegionStatistics.h"
#include "WindowRegion.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace quorin {

class TLoadFeedback;

// The axis the window counts a region's values on: the colour scale's range.
struct THistogramAxis {
    std::size_t Bins = 40;
    double Low = 0;
    double High = 1;
    bool Logarithmic = false;
};

// What the window asks of a region: its cells in the product shown (the
// selection worked out afresh unless one of the product's grid is given),
// their figures and their histogram.
struct TRegionRequest {
    TProductModelPtr Model;
    TWindowRegion Region;
    THistogramAxis Axis;
};

struct TRegionResult {
    std::shared_ptr<const TCellSelection> Selection;
    TRegionStatistics Statistics;
    // None when the axis makes no sense (EHistogramAxis).
    std::optional<TRegionHistogram> Histogram;
};

// Works the request out on the calling thread: the selection, then the
// figures, then the histogram, the feedback hearing the progress of all
// three as one and cancelling any (ELoadCancelled).
TRegionResult ComputeRegionRequest(const TRegionRequest& request, TLoadFeedback* feedback = nullptr);

// The "Region:" line's text of a region: a box as --region gives it, a
// shape as what it is and the box of the centres of the cells it holds.
std::string RegionDescription(const TWindowRegion& region, const TProductModel& model,
                              const TCellSelection& selection);

// The figures as --info --region prints them, under the region's line.
std::string RegionFiguresText(const std::string& description, const TRegionStatistics& statistics);

// The figures and the histogram as CSV: "Label,value" a figure (the
// percentiles four values), then "bin low,bin high,count" a bin and the
// counts below and above the axis and of the missing cells.
void WriteRegionCsv(const std::string& description, const TRegionStatistics& statistics,
                    const TRegionHistogram* histogram, std::ostream& out);

} // namespace quorin
