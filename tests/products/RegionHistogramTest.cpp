// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionHistogram.h"

#include "ProductError.h"
#include "RegionReference.h"
#include "ShareWork.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace quorin;
namespace rr = regionreference;

namespace {

// Stands for a missing cell: it is in none of the expected counts, neither in a bin nor below or
// above.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A model of native float cells over the grid's values.
struct ModelOf {
    explicit ModelOf(const rr::Grid& grid) : Values(grid.Values)
    {
        Model.Rows = grid.Rows;
        Model.Columns = grid.Columns;
        // Extent takes north, south, west, east, while the regions below are written west, south,
        // east, north.
        Model.Extent = {grid.North, grid.South, grid.West, grid.East};
        Model.CellType = TCellType::Float32;
        // Points into this object's own Values, so the model can be read only while the ModelOf
        // lives, and a copied ModelOf would still point at the first one's buffer.
        Model.Cells = reinterpret_cast<const std::uint8_t*>(Values.data());
    }
    std::vector<float> Values;
    TProductModel Model;
};

} // namespace

// Expected counts from numpy.histogram (of log10 values for a log axis)
// over the same range; what lies outside the range counted beside it.
TEST(RegionHistogram, CountsAsNumpyWithTheValuesOutsideBeside)
{
    struct Row {
        std::vector<float> values;
        std::size_t bins;
        double low, high;
        bool logarithmic;
        std::vector<std::uint64_t> counts;
        // On a logarithmic axis zero and negative values count as below: of 0, -2, 0.005, 0.02,
        // 150 and NaN on 0.01 to 100, three are below, one is in the first bin and one above.
        std::uint64_t below, above;
    };
    // Bins hold their lower edge but not their upper one, except the last, which holds both: 0 to
    // 10 in 5 bins gives 8, 9 and 10 to the last bin, hence its 3.
    const std::vector<Row> rows = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 0, 10, false, {2, 2, 2, 2, 3}, 0, 0},
        {{0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f}, 3, 1, 3, false, {2, 1, 2}, 1, 0},
        {{-1, 3.5f, NaN, 2}, 2, 0, 3, false, {0, 1}, 1, 1},
        // On an inner edge that the division places a hair below it.
        {{0.25f}, 6, 0.1, 0.4, false, {0, 0, 0, 1, 0, 0}, 0, 0},
        {{0.015f, 0.05f, 0.2f, 3, 50, 100}, 4, 0.01, 100, true, {2, 1, 1, 2}, 0, 0},
        {{0, -2, 0.005f, 0.02f, 150, NaN}, 4, 0.01, 100, true, {1, 0, 0, 0}, 3, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.values.size()) + " values, " + std::to_string(row.bins) + " bins" +
                     (row.logarithmic ? " log" : ""));
        // One row of cells around the globe, with the whole globe as the region, so every value of
        // the row takes part.
        rr::Grid grid{1, int(row.values.size()), 90, -90, -180, 180, row.values};
        const ModelOf model(grid);
        const TRegionHistogram h =
            ComputeRegionHistogram(model.Model, {-180, -90, 180, 90}, row.bins, row.low, row.high, row.logarithmic);
        EXPECT_EQ(h.Counts, row.counts);
        EXPECT_EQ(h.Below, row.below);
        EXPECT_EQ(h.Above, row.above);
        // Compared exactly: the outer edges must be the very numbers asked for, also on a log
        // axis, where a way through logarithms could round them.
        EXPECT_EQ(h.Edge(0), row.low);
        EXPECT_EQ(h.Edge(row.bins), row.high);
    }
}

// A region across the antimeridian of scattered values, on a log axis and
// a linear one, on one thread and on several: each value in the bin whose
// edges hold it, found by walking the edges.
TEST(RegionHistogram, EachValueOfTheRegionLiesBetweenItsBinsEdges)
{
    rr::Grid grid{360, 720, 90, -90, -180, 180, rr::Scattered(360, 720, 29)};
    const ModelOf model(grid);
    // West above East: the region runs 140 degrees eastward, from 120 over the antimeridian to
    // -100.
    const TGeoRegion region{120, -50, -100, 70};
    const std::vector<float> values = rr::ValuesIn(grid, {region.West, region.South, region.East, region.North});
    for (const bool logarithmic : {true, false}) {
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(logarithmic ? "log" : "linear") + " axis, threads " + std::to_string(threads));
            SetSharingThreads(threads);
            // The log axis cannot start at zero, so it starts at 0.02; the linear one has bins
            // 1.25 wide.
            const TRegionHistogram h = ComputeRegionHistogram(model.Model, region, 40, logarithmic ? 0.02 : 0.0, 50,
                                                              logarithmic);
            SetSharingThreads(0);
            std::vector<std::uint64_t> counts(40, 0);
            std::uint64_t below = 0, above = 0;
            for (const float v : values) {
                // Must come first: every comparison with NaN is false, so it would pass both range
                // checks and land in bin 0.
                if (std::isnan(v))
                    continue;
                if (v < h.Low || (logarithmic && v <= 0)) {
                    ++below;
                    continue;
                }
                if (v > h.High) {
                    ++above;
                    continue;
                }
                std::size_t k = 0;
                // A value on an inner edge moves up, so 1.25 on the linear axis goes to bin 1; the
                // limit on k keeps a value equal to High in bin 39.
                while (k + 1 < 40 && v >= h.Edge(k + 1))
                    ++k;
                ++counts[k];
            }
            EXPECT_EQ(h.Counts, counts);
            EXPECT_EQ(h.Below, below);
            EXPECT_EQ(h.Above, above);
        }
    }
}

TEST(RegionHistogram, AnAxisThatMakesNoSenseIsRefusedWithItsReason)
{
    // The grid and region are sound, so only the axis can be the cause of a refusal.
    rr::Grid grid{1, 4, 90, -90, -180, 180, {1, 2, 3, 4}};
    const ModelOf model(grid);
    struct Row { std::size_t bins; double low, high; bool logarithmic; const char* reason; };
    const std::vector<Row> rows = {
        {0, 0, 1, false, "A histogram needs at least one bin."},
        {4, 1, 1, false, "The axis must run from a lower to a higher finite value."},
        {4, 2, 1, false, "The axis must run from a lower to a higher finite value."},
        {4, 0, std::nan(""), false, "The axis must run from a lower to a higher finite value."},
        {4, 0, 10, true, "A logarithmic axis must start above zero."},
        {4, -1, 10, true, "A logarithmic axis must start above zero."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        try {
            ComputeRegionHistogram(model.Model, {-180, -90, 180, 90}, row.bins, row.low, row.high, row.logarithmic);
            // Without this, a call that accepts the axis would let the row pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const EHistogramAxis& error) {
            EXPECT_EQ(ReasonOf(error), row.reason);
        }
    }
}
