// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a region of a raw 4 km float product (4320 x 8640 cells)
// held in memory: the whole grid, a box across the antimeridian, a box of
// one ocean; and the order statistics alone over the whole grid's valid
// values, the larger part of the work, the way the figures would take them
// from one copy of every valid value. CPU times are of the whole process,
// every thread, so they hold on a busy machine where wall times do not.
#include "ProductModel.h"
#include "RegionStatistics.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace quorin;

namespace {

constexpr int Rows = 4320, Columns = 8640;
constexpr std::size_t HeaderBytes = 2502;

std::string ProgramPath;

std::string ChooseProduct()
{
    if (const char* chosen = std::getenv("QUORIN_BENCH_PRODUCT"))
        return chosen;
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / "quorin-region-bench" / "A20230012023031.L3m_MO_CHL_chlor_a_4km";
    if (std::filesystem::exists(made))
        return made.string();
    std::filesystem::create_directories(made.parent_path());
    const std::filesystem::path maker = std::filesystem::path(ProgramPath).parent_path() / "make_demo_product";
    std::ostringstream command;
    command << '\'' << maker.string() << "' '" << QUORIN_LANDMASK_9KM << "' 4km float '" << made.string() << '\'';
    if (std::system(command.str().c_str()) != 0)
        return {};
    return made.string();
}

// The raw product's cells as the reader maps them: big-endian floats after
// the header.
const TProductModel& Model()
{
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(ChooseProduct(), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    static const TProductModel model = [] {
        TProductModel m;
        m.Rows = Rows;
        m.Columns = Columns;
        m.Variable = "chlor_a";
        m.CellType = TCellType::Float32BE;
        if (bytes.size() >= HeaderBytes + std::size_t(Rows) * Columns * 4)
            m.Cells = bytes.data() + HeaderBytes;
        return m;
    }();
    return model;
}

void Region(benchmark::State& state, TGeoRegion region)
{
    const TProductModel& model = Model();
    if (!model.HasCells()) {
        state.SkipWithError("no 4 km float product");
        return;
    }
    for (auto _ : state) {
        const TRegionStatistics s = ComputeRegionStatistics(model, region);
        benchmark::DoNotOptimize(s.Median);
    }
}

void OrderStatistics(benchmark::State& state)
{
    const TProductModel& model = Model();
    if (!model.HasCells()) {
        state.SkipWithError("no 4 km float product");
        return;
    }
    std::vector<float> valid;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            if (const float v = model.ValueAt(r, c); !std::isnan(v))
                valid.push_back(v);
    std::vector<float> work(valid.size());
    constexpr double Levels[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    double quantiles[5] = {};
    for (auto _ : state) {
        state.PauseTiming();
        work = valid;
        state.ResumeTiming();
        QuantilesOf(work, Levels, quantiles);
        benchmark::DoNotOptimize(quantiles);
    }
    state.counters["values"] = double(valid.size());
}

BENCHMARK_CAPTURE(Region, whole, TGeoRegion{-180, -90, 180, 90})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Region, antimeridian, TGeoRegion{150, -60, -120, 60})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Region, north_atlantic, TGeoRegion{-80, 0, 0, 60})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(OrderStatistics)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ProgramPath = argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
