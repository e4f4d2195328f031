// SPDX-License-Identifier: GPL-3.0-or-later
// The cells of a band drawn on the globe view (1000 x 800 pixels) of a 4 km
// grid (4320 x 8640 cells): only the cells within the places the band can
// show projected, against every cell of the grid projected, both shared
// among the processors. A small band, half the view, and the whole disc.
// The cells' values play no part: the grid is all that is read.
#include "ProductModel.h"
#include "RegionSelection.h"
#include "ShareWork.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <benchmark/benchmark.h>
#include <atomic>
#include <vector>

using namespace quorin;

namespace {

constexpr int ViewWidth = 1000, ViewHeight = 800;

const TProductModel& Grid()
{
    static const std::uint8_t cell = 0;
    static const TProductModel model = [] {
        TProductModel m;
        m.Rows = 4320;
        m.Columns = 8640;
        m.CellType = TCellType::Float32;
        m.Cells = &cell; // never read
        return m;
    }();
    return model;
}

TMapping GlobeView()
{
    TMapping mapping;
    TViewSpec spec;
    spec.Preset = TViewPreset::Globe;
    spec.CentreLon = -30;
    spec.CentreLat = 35;
    SetUpViewMapping(mapping, spec, ViewWidth, ViewHeight);
    return mapping;
}

TScreenShape Band(double left, double top, double right, double bottom)
{
    TScreenShape shape;
    shape.Rectangle = true;
    shape.Corners = {{left, top}, {right, bottom}};
    return shape;
}

void Bounded(benchmark::State& state, TScreenShape shape)
{
    const TMapping mapping = GlobeView();
    for (auto _ : state) {
        const TCellSelection selection = SelectCellsOnView(Grid(), mapping, shape);
        benchmark::DoNotOptimize(selection.Rows());
    }
}

// Every cell projected, rows shared out as the bounded selection shares them.
void EveryCell(benchmark::State& state, TScreenShape shape)
{
    const TMapping mapping = GlobeView();
    const TProductModel& model = Grid();
    for (auto _ : state) {
        std::atomic<std::uint64_t> inside{0};
        const TWorkShare share(model.Rows / 8);
        std::vector<TMapping> own(share.Workers(), mapping);
        share.Units([&](unsigned worker, std::int64_t unit) {
            std::uint64_t mine = 0;
            for (std::int32_t r = std::int32_t(unit) * 8; r < std::int32_t(unit) * 8 + 8; ++r)
                for (std::int32_t c = 0; c < model.Columns; ++c) {
                    double lat = 0, lon = 0;
                    model.CellCentre(r, c, lat, lon);
                    float x = 0, y = 0;
                    if (CentreOnView(own[worker], lat, lon, x, y) && shape.Contains(x, y))
                        ++mine;
                }
            inside += mine;
        });
        benchmark::DoNotOptimize(inside.load());
    }
}

} // namespace

BENCHMARK_CAPTURE(Bounded, small_band, Band(450, 350, 550, 430))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(EveryCell, small_band, Band(450, 350, 550, 430))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Bounded, half_view, Band(250, 200, 750, 600))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(EveryCell, half_view, Band(250, 200, 750, 600))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(Bounded, whole_disc, Band(0, 0, 1000, 800))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(EveryCell, whole_disc, Band(0, 0, 1000, 800))->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
