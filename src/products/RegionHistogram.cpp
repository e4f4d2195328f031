// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionHistogram.h"

#include "ProductError.h"
#include "RegionCells.h"

#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

// Runs before any cell is read. BinOf and Edge rely on it: a bin count of zero would make `bins -
// 1` wrap round, equal ends would divide by zero, and a logarithmic axis needs a finite
// log10(Low).
void CheckAxis(std::size_t bins, double low, double high, bool logarithmic)
{
    std::string reason;
    if (bins == 0)
        reason = "A histogram needs at least one bin.";
    else if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
        reason = "The axis must run from a lower to a higher finite value.";
    else if (logarithmic && !(low > 0))
        reason = "A logarithmic axis must start above zero.";
    if (!reason.empty())
        ThrowWithReason(EHistogramAxis("Cannot count values on this axis"), reason);
}

} // namespace

// Interpolates between the ends, in log10 on a logarithmic axis: with two bins from 1 to 100 the
// middle edge is 10 there, but 50.5 on a linear one.
double TRegionHistogram::Edge(std::size_t k) const
{
    const std::size_t bins = Counts.size();
    // The ends as given, not as the formula rounds them.
    if (k == 0)
        return Low;
    if (k >= bins)
        return High;
    const double share = double(k) / double(bins);
    if (Logarithmic)
        return std::pow(10.0, std::log10(Low) + (std::log10(High) - std::log10(Low)) * share);
    return Low + (High - Low) * share;
}

// Expects a value within Low..High. With five bins from 0 to 10, the value 4 lies at 0.4 * 5 = 2
// and goes into bin 2, whose lower edge it is.
std::size_t TRegionHistogram::BinOf(double value) const
{
    const std::size_t bins = Counts.size();
    const double position = Logarithmic ? (std::log10(value) - std::log10(Low)) / (std::log10(High) - std::log10(Low))
                                        : (value - Low) / (High - Low);
    // Negative positions are raised to zero before the cast, since a negative double has no
    // defined unsigned value. High itself lands at `bins` and is brought back into the last bin.
    std::size_t bin = std::min(bins - 1, std::size_t(std::max(0.0, position * double(bins))));
    // The division may round a value on an edge to the wrong side: the
    // edges themselves decide.
    if (bin + 1 < bins && value >= Edge(bin + 1))
        ++bin;
    else if (bin > 0 && value < Edge(bin))
        --bin;
    return bin;
}

namespace {

// Each worker counts into a histogram of its own, so no locking is needed. The parts start as
// copies of the empty result, because BinOf needs the axis and the number of bins.
TRegionHistogram HistogramOf(const TRegionCells& cells, std::size_t bins, double low, double high, bool logarithmic,
                             TLoadFeedback* feedback)
{
    TRegionHistogram histogram;
    histogram.Low = low;
    histogram.High = high;
    histogram.Logarithmic = logarithmic;
    histogram.Counts.assign(bins, 0);
    if (cells.Cells() == 0)
        return histogram;
    // By worker: counts add up the same in any order.
    std::vector<TRegionHistogram> parts(cells.Workers(), histogram);
    cells.ForEachRow(feedback, 0, 1, [&](unsigned worker, std::int64_t, std::int32_t, const float* values,
                                         std::size_t count) {
        TRegionHistogram& part = parts[worker];
        for (std::size_t i = 0; i < count; ++i) {
            const double value = values[i];
            if (std::isnan(value))
                continue;
            // NaN has to be gone by here: it compares false with both limits and would reach
            // BinOf. Values equal to `low` or `high` pass both tests and are counted in a bin.
            if (value < low || (logarithmic && !(value > 0)))
                ++part.Below;
            else if (value > high)
                ++part.Above;
            else
                ++part.Counts[part.BinOf(value)];
        }
    });
    // Below and Above are added up apart from the bins, so the bins alone hold just the values
    // within the axis.
    for (const TRegionHistogram& part : parts) {
        histogram.Below += part.Below;
        histogram.Above += part.Above;
        for (std::size_t k = 0; k < bins; ++k)
            histogram.Counts[k] += part.Counts[k];
    }
    return histogram;
}

} // namespace

TRegionHistogram ComputeRegionHistogram(const TProductModel& model, const TGeoRegion& region, std::size_t bins,
                                        double low, double high, bool logarithmic, TLoadFeedback* feedback)
{
    CheckAxis(bins, low, high, logarithmic);
    // The temporary cells live until the whole call has returned, as long as HistogramOf uses
    // them.
    return HistogramOf(TRegionCells(model, region), bins, low, high, logarithmic, feedback);
}

TRegionHistogram ComputeRegionHistogram(const TProductModel& model, const TCellSelection& selection,
                                        std::size_t bins, double low, double high, bool logarithmic,
                                        TLoadFeedback* feedback)
{
    // Checked first, so that a bad axis throws even when the selection holds no cells.
    CheckAxis(bins, low, high, logarithmic);
    return HistogramOf(TRegionCells(model, selection), bins, low, high, logarithmic, feedback);
}

} // namespace quorin
