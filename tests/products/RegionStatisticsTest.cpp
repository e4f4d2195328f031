// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionStatistics.h"

#include "LoadFeedback.h"
#include "ProductError.h"
#include "RegionCells.h"
#include "RegionReference.h"
#include "ShareWork.h"
#include "Utils.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace quorin;
namespace rr = regionreference;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::string Text(const TGeoRegion& r)
{
    return std::to_string(r.West) + "," + std::to_string(r.South) + "," + std::to_string(r.East) + "," +
           std::to_string(r.North);
}

// A model over the grid's values: native floats with NaN, or the raw
// layout's big-endian floats with the fill value where a value is missing.
struct ModelOf {
    ModelOf(const rr::Grid& grid, TCellType type, TValueScale scale = TValueScale::Chlorophyll)
    {
        for (const float v : grid.Values) {
            const float stored = type == TCellType::Float32BE && std::isnan(v) ? Model.FillValue : v;
            std::uint32_t word = std::bit_cast<std::uint32_t>(stored);
            if (type == TCellType::Float32BE)
                word = Swap32(word);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
            Bytes.insert(Bytes.end(), bytes, bytes + 4);
        }
        Model.Rows = grid.Rows;
        Model.Columns = grid.Columns;
        Model.Extent = {grid.North, grid.South, grid.West, grid.East};
        Model.CellType = type;
        Model.Scale = scale;
        Model.Cells = Bytes.data();
    }
    std::vector<std::uint8_t> Bytes;
    TProductModel Model;
};

void ExpectNear(double actual, double expected, const char* what)
{
    SCOPED_TRACE(what);
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected)) << what;
}

void ExpectFigures(const TRegionStatistics& s, const rr::Figures& f)
{
    EXPECT_EQ(s.Cells, f.Cells);
    EXPECT_EQ(s.Valid, f.Valid);
    EXPECT_EQ(s.Missing, f.Missing);
    ExpectNear(s.Min, f.Min, "minimum");
    ExpectNear(s.Max, f.Max, "maximum");
    ExpectNear(s.Mean, f.Mean, "mean");
    ExpectNear(s.AreaWeightedMean, f.AreaWeightedMean, "area-weighted mean");
    ExpectNear(s.GeometricMean, f.GeometricMean, "geometric mean");
    ExpectNear(s.Median, f.Median, "median");
    for (int k = 0; k < 4; ++k)
        ExpectNear(s.Percentiles[std::size_t(k)], f.Percentiles[k], "percentile");
}

// Answers "go on" to the first questions, then "stop".
class CancelAfter : public TLoadFeedback {
public:
    explicit CancelAfter(int questions) : FLeft(questions) {}
    bool Cancelled() const override { return FLeft-- <= 0; }
    void ShowMessage(const std::string&) override {}

private:
    mutable std::atomic<int> FLeft;
};

// Answers "stop" once it has heard of progress.
class CancelOnProgress : public TLoadFeedback {
public:
    void Progress(double) override { FHeard = true; }
    bool Cancelled() const override { return FHeard; }
    void ShowMessage(const std::string&) override {}

private:
    std::atomic<bool> FHeard{false};
};

} // namespace

TEST(GeoRegion, HoldsLongitudesModulo360WithEveryEdgeInside)
{
    struct Row { TGeoRegion region; double lat, lon; bool inside; };
    const std::vector<Row> rows = {
        // Edges are inside, a hair beyond them outside.
        {{-10, -5, 10, 5}, 0, -10, true},
        {{-10, -5, 10, 5}, 0, 10, true},
        {{-10, -5, 10, 5}, -5, 0, true},
        {{-10, -5, 10, 5}, 5, 0, true},
        {{-10, -5, 10, 5}, 0, 10.000001, false},
        {{-10, -5, 10, 5}, 0, -10.000001, false},
        {{-10, -5, 10, 5}, 5.000001, 0, false},
        {{-10, -5, 10, 5}, -5.000001, 0, false},
        // The same box reached from longitudes written 0..360.
        {{-10, -5, 10, 5}, 0, 350, true},
        {{-10, -5, 10, 5}, 0, 349.9, false},
        {{-10, -5, 10, 5}, 0, 370, true},
        // Across the antimeridian, West above East.
        {{170, -5, -170, 5}, 0, 175, true},
        {{170, -5, -170, 5}, 0, 180, true},
        {{170, -5, -170, 5}, 0, -180, true},
        {{170, -5, -170, 5}, 0, -175, true},
        {{170, -5, -170, 5}, 0, -170, true},
        {{170, -5, -170, 5}, 0, 170, true},
        {{170, -5, -170, 5}, 0, 190, true},
        {{170, -5, -170, 5}, 0, -169.5, false},
        {{170, -5, -170, 5}, 0, 169.5, false},
        {{170, -5, -170, 5}, 0, 0, false},
        // The same box given on 0..360: a product on -180..180 finds it.
        {{170, -5, 190, 5}, 0, -175, true},
        {{170, -5, 190, 5}, 0, -170, true},
        {{170, -5, 190, 5}, 0, -169.5, false},
        {{170, -5, 190, 5}, 0, 185, true},
        {{350, -5, 360, 5}, 0, -5, true},
        {{350, -5, 360, 5}, 0, 0, true},
        {{350, -5, 360, 5}, 0, 5, false},
        // Edges that are whole turns from the longitude, with fractions a
        // double cannot hold exactly.
        {{170.1, -5, -169.9, 5}, 0, -169.9, true},
        {{170.1, -5, -169.9, 5}, 0, 190.1, true},
        {{170.1, -5, -169.9, 5}, 0, -189.9, true},
        {{-0.3, -5, 0.7, 5}, 0, 359.7, true},
        {{-0.3, -5, 0.7, 5}, 0, 360.7, true},
        // Whole turns hold everything; one meridian holds itself.
        {{-180, -90, 180, 90}, 90, 123.4, true},
        {{0, -90, 360, 90}, -90, -179.9, true},
        {{-180, -90, 360, 90}, 0, 359, true},
        {{20, -90, 20, 90}, 0, 20, true},
        {{20, -90, 20, 90}, 0, 380, true},
        {{20, -90, 20, 90}, 0, 20.001, false},
        // Not a place at all.
        {{-180, -90, 180, 90}, 0, NaN, false},
        {{-180, -90, 180, 90}, NaN, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Text(row.region) + " at " + std::to_string(row.lat) + "," + std::to_string(row.lon));
        EXPECT_EQ(row.region.Contains(row.lat, row.lon), row.inside);
    }
}

// Expected figures from numpy.percentile(values, [5, 25, 50, 75, 95]).
TEST(RegionStatistics, QuantilesInterpolateBetweenClosestRanksAsNumpyDoes)
{
    struct Row { std::vector<float> values; std::vector<double> expected; };
    const std::vector<Row> rows = {
        {{1, 2, 3, 4}, {1.15, 1.75, 2.5, 3.25, 3.85}},
        {{7}, {7, 7, 7, 7, 7}},
        {{3, 1, 2}, {1.1, 1.5, 2.0, 2.5, 2.9}},
        {{5, 5, 5, 1, 9, 9}, {2.0, 5.0, 5.0, 8.0, 9.0}},
        {{0.5f, 0.25f, 4, 4, 4, 2, 1, 8, 16, 0.125f}, {0.18125, 0.625, 3.0, 4.0, 12.4}},
        {{}, {NaN, NaN, NaN, NaN, NaN}},
    };
    const double levels[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.values.size()) + " values");
        std::vector<float> values = row.values;
        std::vector<double> quantiles(5);
        QuantilesOf(values, levels, quantiles);
        for (std::size_t k = 0; k < 5; ++k)
            ExpectNear(quantiles[k], row.expected[k], "quantile");
    }
}

// Regions of a 2-degree grid of scattered values against the plain
// computation: across the antimeridian, in each hemisphere, given on
// 0..360, a few cells, a region between cell centres, the whole grid; in
// native and raw float cells, and for a linear variable without a
// geometric mean.
TEST(RegionStatistics, FiguresMatchAPlainComputation)
{
    rr::Grid grid{90, 180, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 7);
    rr::Grid shifted = grid; // the same values on a grid of 0..360
    shifted.West = 0;
    shifted.East = 360;
    struct Row { const rr::Grid* grid; TGeoRegion region; TCellType type; TValueScale scale; };
    const std::vector<Row> rows = {
        {&grid, {150, -40, -140, 30}, TCellType::Float32, TValueScale::Chlorophyll},
        {&grid, {150, -40, -140, 30}, TCellType::Float32BE, TValueScale::Chlorophyll},
        {&grid, {150, -40, 220, 30}, TCellType::Float32, TValueScale::Chlorophyll},
        {&shifted, {150, -40, -140, 30}, TCellType::Float32, TValueScale::Chlorophyll},
        {&grid, {-80, 0, 0, 60}, TCellType::Float32BE, TValueScale::Chlorophyll},
        {&grid, {20, -70, 110, -10}, TCellType::Float32, TValueScale::Linear},
        {&shifted, {-100, -70, -30, -10}, TCellType::Float32BE, TValueScale::Logarithmic},
        {&grid, {1, 1, 5, 3}, TCellType::Float32, TValueScale::Chlorophyll},
        {&grid, {-180, -90, 180, 90}, TCellType::Float32, TValueScale::Chlorophyll},
        {&grid, {0.2, 0.2, 0.8, 0.8}, TCellType::Float32, TValueScale::Chlorophyll},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Text(row.region) + " on " + std::to_string(row.grid->West) + " cell type " +
                     std::to_string(int(row.type)) + " scale " + std::to_string(int(row.scale)));
        const ModelOf model(*row.grid, row.type, row.scale);
        const TRegionStatistics s = ComputeRegionStatistics(model.Model, row.region);
        const rr::Box box{row.region.West, row.region.South, row.region.East, row.region.North};
        ExpectFigures(s, rr::Compute(*row.grid, box, row.scale != TValueScale::Linear));
    }
}

// Order statistics narrowed through bins of values: a field of one value,
// values crowded into one bin, signed values on both sides of zero.
TEST(RegionStatistics, OrderStatisticsHoldForCrowdedAndSignedValues)
{
    struct Row { const char* name; float (*value)(int cell); };
    const std::vector<Row> rows = {
        {"one value", [](int) { return 0.25f; }},
        {"one bin", [](int cell) { return 1.0f + float(cell % 997) * 1e-6f; }},
        {"signed", [](int cell) { return float((cell * 7919) % 2001 - 1000) / 8.0f; }},
        {"zeros and a few others", [](int cell) { return cell % 50 == 0 ? float(cell) : 0.0f; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rr::Grid grid{60, 120, 90, -90, -180, 180, {}};
        for (int cell = 0; cell < grid.Rows * grid.Columns; ++cell)
            grid.Values.push_back(row.value(cell));
        const ModelOf model(grid, TCellType::Float32, TValueScale::Linear);
        const TRegionStatistics s = ComputeRegionStatistics(model.Model, {-180, -90, 180, 90});
        ExpectFigures(s, rr::Compute(grid, {-180, -90, 180, 90}, false));
    }
}

// Index cells turn into the colour scale's values; the missing index is
// neither a value nor a figure.
TEST(RegionStatistics, IndexCellsCountAsTheirValues)
{
    rr::Grid grid{45, 90, 90, -90, -180, 180, {}};
    std::vector<std::uint8_t> cells;
    for (int cell = 0; cell < grid.Rows * grid.Columns; ++cell) {
        const std::uint16_t index = cell % 13 == 0 ? MissingIndex : std::uint16_t((cell * 389) % 65000);
        cells.push_back(std::uint8_t(index >> 8));
        cells.push_back(std::uint8_t(index & 0xFF));
    }
    TProductModel model;
    model.Rows = grid.Rows;
    model.Columns = grid.Columns;
    model.CellType = TCellType::Index16BE;
    model.Cells = cells.data();
    for (int r = 0; r < grid.Rows; ++r)
        for (int c = 0; c < grid.Columns; ++c)
            grid.Values.push_back(model.ValueAt(r, c));
    const TGeoRegion region{100, -60, -100, 20};
    ExpectFigures(ComputeRegionStatistics(model, region),
                  rr::Compute(grid, {region.West, region.South, region.East, region.North}, true));
}

// The work is shared among threads in fixed blocks of rows: the figures are
// the same to the last bit on any number of them.
TEST(RegionStatistics, FiguresDoNotDependOnTheNumberOfThreads)
{
    rr::Grid grid{720, 1440, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 11);
    const ModelOf model(grid, TCellType::Float32BE);
    const TGeoRegion region{120, -80, -60, 75};
    std::vector<TRegionStatistics> results;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        SetSharingThreads(threads);
        results.push_back(ComputeRegionStatistics(model.Model, region));
    }
    SetSharingThreads(0);
    for (std::size_t k = 1; k < results.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(results[k].Valid, results[0].Valid);
        EXPECT_EQ(results[k].Mean, results[0].Mean);
        EXPECT_EQ(results[k].AreaWeightedMean, results[0].AreaWeightedMean);
        EXPECT_EQ(results[k].GeometricMean, results[0].GeometricMean);
        EXPECT_EQ(results[k].Median, results[0].Median);
        EXPECT_EQ(results[k].Percentiles, results[0].Percentiles);
    }
}

TEST(RegionStatistics, ARegionWithoutCellsInventsNoFigure)
{
    rr::Grid grid{90, 180, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 3);
    const ModelOf model(grid, TCellType::Float32);
    // Between two rows of centres; between two columns of centres.
    for (const TGeoRegion& region : {TGeoRegion{-50, 10.2, 50, 10.8}, TGeoRegion{10.2, -50, 10.8, 50}}) {
        SCOPED_TRACE(Text(region));
        const TRegionStatistics s = ComputeRegionStatistics(model.Model, region);
        ExpectFigures(s, rr::Figures{});
    }
}

TEST(RegionStatistics, ALongRegionStopsWhenCancelled)
{
    rr::Grid grid{720, 1440, 90, -90, -180, 180, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 5);
    const ModelOf model(grid, TCellType::Float32);
    // Asked at once, or once the work is shared out: the other threads may
    // then take every unit before the calling thread asks again.
    for (int questions : {0, 1}) {
        SCOPED_TRACE(questions);
        CancelAfter cancel(questions);
        EXPECT_THROW(ComputeRegionStatistics(model.Model, {-180, -90, 180, 90}, &cancel), ELoadCancelled);
    }
}

// A cancel asked during the region's only unit, after the calling thread
// asked before it, is heard once the work is done: nothing asks between
// units when there is no other unit.
TEST(RegionCells, ARegionOfOneUnitStopsWhenCancelledDuringIt)
{
    rr::Grid grid{10, 10, 10, 0, 0, 10, {}};
    grid.Values = rr::Scattered(grid.Rows, grid.Columns, 7);
    const ModelOf model(grid, TCellType::Float32);
    const TRegionCells cells(model.Model, TGeoRegion{0, 0, 10, 10});
    ASSERT_EQ(cells.Units(), 1);
    CancelOnProgress cancel;
    std::size_t read = 0;
    EXPECT_THROW(cells.ForEachRow(&cancel, 0, 1, [&](unsigned, std::int64_t, std::int32_t, const float*, std::size_t count) {
                     read += count;
                 }),
                 ELoadCancelled);
    EXPECT_EQ(read, 100u);
}
