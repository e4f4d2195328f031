// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionStatistics.h"

#include "LoadFeedback.h"
#include "ProductComparison.h"
#include "RegionCells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace quorin {

namespace {

// The sign of lon + 360 turns - edge. The turns are added to whichever of
// the two is nearer zero: the sum then lies among the larger numbers and
// rounds as that degree written out would, so that 359.7 meets the edge
// -0.3 (as -0.3 + 360) although 359.7 - 360 is not the double nearest -0.3.
int CompareShifted(double lon, double turns, double edge)
{
    const bool shiftLon = std::fabs(lon) <= std::fabs(edge);
    const double a = shiftLon ? lon + 360 * turns : lon;
    const double b = shiftLon ? edge : edge - 360 * turns;
    return (a > b) - (a < b);
}

} // namespace

bool TGeoRegion::ContainsLongitude(double lon) const
{
    if (!std::isfinite(lon))
        return false;
    // Across the antimeridian East lies a turn further on.
    const double eastTurns = CrossesAntimeridian() ? 1 : 0;
    // The turns that bring the longitude to West or just past it, give or
    // take one for the rounding of the division; the box spans at most a
    // turn and a half, so no other shift can land in it.
    const double turns = std::ceil((West - lon) / 360);
    for (double k = turns - 1; k <= turns + 1; ++k)
        if (CompareShifted(lon, k, West) >= 0 && CompareShifted(lon, k - eastTurns, East) <= 0)
            return true;
    return false;
}

namespace {

// The rank (0-based, in the order of the values) a fraction falls on or
// after, and the share of the way to the next rank: numpy's linear method.
struct TRankPair {
    std::uint64_t Lower = 0;
    double Step = 0; // the share of the way to the next rank
};

TRankPair RanksOf(double fraction, std::uint64_t n)
{
    const double h = fraction * double(n - 1);
    const std::uint64_t lower = std::min<std::uint64_t>(std::uint64_t(std::floor(h)), n - 1);
    return {lower, lower + 1 < n ? h - double(lower) : 0.0};
}

} // namespace

void QuantilesOf(std::span<float> values, std::span<const double> fractions, std::span<double> quantiles)
{
    const std::size_t n = values.size();
    auto start = values.begin();
    for (std::size_t k = 0; k < fractions.size() && k < quantiles.size(); ++k) {
        if (n == 0) {
            quantiles[k] = TRegionStatistics::None;
            continue;
        }
        const TRankPair pair = RanksOf(std::clamp(fractions[k], 0.0, 1.0), n);
        // Everything before `start` is at most the last rank taken, which
        // is at most this one: the selection needs only the rest.
        const auto at = values.begin() + std::ptrdiff_t(pair.Lower);
        if (at >= start) {
            std::nth_element(start, at, values.end());
            start = at;
        }
        const double a = *at;
        // The next rank is the least of those after this one.
        quantiles[k] = pair.Step > 0 ? a + (double(*std::min_element(at + 1, values.end())) - a) * pair.Step : a;
    }
}

namespace {

// Factors multiplied before the product is brought back near 1: six floats
// of any size, down to the smallest subnormal one, stay within a double's
// normal range.
constexpr int FactorsBetweenScalings = 6;

// The sums of a block of rows.
struct TRegionSums {
    std::uint64_t Valid = 0;
    std::uint64_t Missing = 0;
    std::uint64_t Positive = 0;
    long double Sum = 0;
    long double WeightedSum = 0;
    long double Weights = 0;
    long double LogSum = 0; // natural logarithms of the values above zero
    float Min = 0;
    float Max = 0;

    void Merge(const TRegionSums& other)
    {
        if (other.Valid > 0) {
            Min = Valid == 0 ? other.Min : std::min(Min, other.Min);
            Max = Valid == 0 ? other.Max : std::max(Max, other.Max);
        }
        Valid += other.Valid;
        Missing += other.Missing;
        Positive += other.Positive;
        Sum += other.Sum;
        WeightedSum += other.WeightedSum;
        Weights += other.Weights;
        LogSum += other.LogSum;
    }
};

// The order of floats as unsigned words: negative values reversed below
// the positive ones. Its upper half is a value's bin: bins in increasing
// order hold increasing values, each about 1/128 of an octave wide.
constexpr int BinShift = 16;
constexpr std::size_t Bins = std::size_t(1) << (32 - BinShift);

inline std::uint32_t BinOf(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    return ((bits & 0x80000000u) ? ~bits : bits | 0x80000000u) >> BinShift;
}

using THistogram = std::vector<std::uint32_t>;

// Adds a row's values to the sums and the histogram of bins. The row's own
// sums are in double (a row of floats loses nothing a figure shows) and go
// into the block's long double ones.
void AddRow(const float* values, std::size_t count, double weight, bool logarithmic, TRegionSums& sums,
            THistogram& histogram)
{
    std::size_t valid = 0;
    double sum = 0;
    double product = 1;
    int exponent = 0, unscaled = 0;
    std::uint64_t positive = 0;
    float lo = sums.Min, hi = sums.Max;
    bool any = sums.Valid > 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float value = values[i];
        if (std::isnan(value))
            continue;
        ++valid;
        ++histogram[BinOf(value)];
        sum += value;
        if (!any) {
            lo = hi = value;
            any = true;
        }
        lo = std::min(lo, value);
        hi = std::max(hi, value);
        if (logarithmic && value > 0) {
            product *= value;
            ++positive;
            if (++unscaled == FactorsBetweenScalings) {
                int e = 0;
                product = std::frexp(product, &e);
                exponent += e;
                unscaled = 0;
            }
        }
    }
    sums.Min = lo;
    sums.Max = hi;
    sums.Valid += valid;
    sums.Missing += count - valid;
    sums.Sum += sum;
    sums.WeightedSum += static_cast<long double>(weight) * sum;
    sums.Weights += static_cast<long double>(weight) * double(valid);
    if (positive > 0) {
        sums.Positive += positive;
        sums.LogSum += std::log(product) + exponent * std::numbers::ln2;
    }
}

// The levels the figures need: the median among the percentiles, in
// increasing order.
constexpr std::array<double, 5> OrderLevels = {RegionPercentileLevels[0], RegionPercentileLevels[1], 0.5,
                                               RegionPercentileLevels[2], RegionPercentileLevels[3]};

// The values at chosen ranks, found from the histogram: the bin holding
// each rank is known from the counts, so only the values of those few bins
// are gathered (a second read of the region) and selected among.
class TRankSelection {
public:
    TRankSelection(const THistogram& histogram, const std::vector<std::uint64_t>& ranks) : FSlotOf(Bins, NoSlot)
    {
        std::uint64_t below = 0;
        std::size_t next = 0; // ranks are in increasing order
        for (std::size_t bin = 0; bin < Bins && next < ranks.size(); ++bin) {
            const std::uint64_t count = histogram[bin];
            if (ranks[next] >= below + count) {
                below += count;
                continue;
            }
            FSlotOf[bin] = std::uint8_t(FSlots.size());
            FSlots.push_back({below, count, {}});
            for (; next < ranks.size() && ranks[next] < below + count; ++next)
                FRankSlot.push_back(std::uint8_t(FSlots.size() - 1));
            below += count;
        }
        FRanks = ranks;
    }

    std::size_t Slots() const { return FSlots.size(); }
    // The slot of a value's bin, or NoSlot when no chosen rank lies in it.
    std::uint8_t SlotOf(float value) const { return FSlotOf[BinOf(value)]; }
    std::uint64_t SlotSize(std::size_t slot) const { return FSlots[slot].Count; }

    // The gathered values of a slot, in any order.
    void Take(std::size_t slot, std::vector<float>&& values) { FSlots[slot].Values = std::move(values); }

    // The value at each chosen rank, selecting within its bin's values in
    // increasing order on shrinking ranges.
    std::vector<double> Values()
    {
        std::vector<double> found(FRanks.size());
        std::vector<std::size_t> from(FSlots.size(), 0);
        for (std::size_t k = 0; k < FRanks.size(); ++k) {
            TSlot& slot = FSlots[FRankSlot[k]];
            std::size_t& start = from[FRankSlot[k]];
            const std::size_t at = std::size_t(FRanks[k] - slot.Below);
            if (at >= start) {
                std::nth_element(slot.Values.begin() + std::ptrdiff_t(start), slot.Values.begin() + std::ptrdiff_t(at),
                                 slot.Values.end());
                start = at;
            }
            found[k] = slot.Values[at];
        }
        return found;
    }

    static constexpr std::uint8_t NoSlot = 0xFF;

private:
    struct TSlot {
        std::uint64_t Below; // values in the bins before this one
        std::uint64_t Count;
        std::vector<float> Values;
    };
    std::vector<std::uint8_t> FSlotOf;
    std::vector<TSlot> FSlots;
    std::vector<std::uint64_t> FRanks;
    std::vector<std::uint8_t> FRankSlot; // the slot of each rank
};

TRegionStatistics Finish(const TRegionSums& sums, std::uint64_t cells, bool logarithmic)
{
    TRegionStatistics s;
    s.Cells = cells;
    s.Valid = sums.Valid;
    s.Missing = sums.Missing;
    s.Positive = sums.Positive;
    s.Logarithmic = logarithmic;
    if (sums.Valid > 0) {
        s.Min = sums.Min;
        s.Max = sums.Max;
        s.Mean = double(sums.Sum / sums.Valid);
        if (sums.Weights > 0)
            s.AreaWeightedMean = double(sums.WeightedSum / sums.Weights);
    }
    if (logarithmic && sums.Positive > 0)
        s.GeometricMean = double(std::exp(sums.LogSum / sums.Positive));
    return s;
}

} // namespace

namespace {

TRegionStatistics StatisticsOf(const TProductModel& model, const TRegionCells& region, TLoadFeedback* feedback)
{
    const bool logarithmic = IsLogarithmicVariable(model);
    const std::uint64_t cells = region.Cells();
    if (cells == 0)
        return Finish({}, 0, logarithmic);

    // The sums by blocks of rows, merged in the order of the rows whichever
    // worker did them; the histograms by worker (counts add up the same in
    // any order). Both reads of the region make one progress, half each.
    std::vector<TRegionSums> unitSums(static_cast<std::size_t>(region.Units()));
    std::vector<THistogram> histograms(region.Workers(), THistogram(Bins, 0));
    region.ForEachRow(feedback, 0, 0.5, [&](unsigned worker, std::int64_t unit, std::int32_t row, const float* values,
                                            std::size_t count) {
        double lat = 0, lon = 0;
        model.CellCentre(row, 0, lat, lon);
        AddRow(values, count, std::cos(lat * std::numbers::pi / 180), logarithmic, unitSums[std::size_t(unit)],
               histograms[worker]);
    });
    TRegionSums sums;
    for (const TRegionSums& part : unitSums)
        sums.Merge(part);
    TRegionStatistics s = Finish(sums, cells, logarithmic);
    if (sums.Valid == 0) {
        if (feedback)
            feedback->Progress(1.0);
        return s;
    }

    for (std::size_t w = 1; w < histograms.size(); ++w)
        for (std::size_t bin = 0; bin < Bins; ++bin)
            histograms[0][bin] += histograms[w][bin];
    std::vector<std::uint64_t> ranks;
    for (double level : OrderLevels) {
        const TRankPair pair = RanksOf(level, sums.Valid);
        ranks.push_back(pair.Lower);
        if (pair.Step > 0)
            ranks.push_back(pair.Lower + 1);
    }
    // A level's upper rank may pass the next level's lower one when there
    // are few values.
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    TRankSelection selection(histograms[0], ranks);
    std::vector<THistogram>().swap(histograms);

    // The values of the chosen bins, gathered by worker, then together.
    std::vector<std::vector<std::vector<float>>> gathered(region.Workers(),
                                                          std::vector<std::vector<float>>(selection.Slots()));
    region.ForEachRow(feedback, 0.5, 1, [&](unsigned worker, std::int64_t, std::int32_t, const float* values,
                                            std::size_t count) {
        std::vector<std::vector<float>>& mine = gathered[worker];
        for (std::size_t i = 0; i < count; ++i) {
            const float value = values[i];
            if (std::isnan(value))
                continue;
            const std::uint8_t slot = selection.SlotOf(value);
            if (slot != TRankSelection::NoSlot)
                mine[slot].push_back(value);
        }
    });
    for (std::size_t slot = 0; slot < selection.Slots(); ++slot) {
        std::vector<float> values;
        values.reserve(selection.SlotSize(slot));
        for (auto& mine : gathered) {
            values.insert(values.end(), mine[slot].begin(), mine[slot].end());
            std::vector<float>().swap(mine[slot]);
        }
        selection.Take(slot, std::move(values));
    }
    const std::vector<double> found = selection.Values();
    const auto valueAt = [&](std::uint64_t rank) {
        return found[std::size_t(std::lower_bound(ranks.begin(), ranks.end(), rank) - ranks.begin())];
    };
    std::array<double, OrderLevels.size()> quantiles{};
    for (std::size_t k = 0; k < OrderLevels.size(); ++k) {
        const TRankPair pair = RanksOf(OrderLevels[k], sums.Valid);
        const double a = valueAt(pair.Lower);
        quantiles[k] = pair.Step > 0 ? a + (valueAt(pair.Lower + 1) - a) * pair.Step : a;
    }
    s.Percentiles = {quantiles[0], quantiles[1], quantiles[3], quantiles[4]};
    s.Median = quantiles[2];
    return s;
}

} // namespace

TRegionStatistics ComputeRegionStatistics(const TProductModel& model, const TGeoRegion& box, TLoadFeedback* feedback)
{
    if (!model.HasCells())
        return Finish({}, 0, IsLogarithmicVariable(model));
    return StatisticsOf(model, TRegionCells(model, box), feedback);
}

TRegionStatistics ComputeRegionStatistics(const TProductModel& model, const TCellSelection& selection,
                                          TLoadFeedback* feedback)
{
    return StatisticsOf(model, TRegionCells(model, selection), feedback);
}

} // namespace quorin
