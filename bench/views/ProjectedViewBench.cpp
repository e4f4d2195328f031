// SPDX-License-Identifier: GPL-3.0-or-later
// Redrawing a 1920 x 1080 reprojected view of a 4 km float product (the
// largest grid): cells only, and cells with graticule and legend, and with
// the shipped boundary file as well, as the window draws them. One benchmark
// per preset; the overlays alone, to see their share; the graticule alone,
// next to the engine's own drawing of it.
#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProjectedView.h"
#include "RenderView.h"
#include "TextRenderer.h"
#include "ViewPresets.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace quorin;

namespace {
constexpr int Rows = 4320, Columns = 8640;
constexpr int ViewWidth = 1920, ViewHeight = 1080;

struct Fixture {
    Fixture()
    {
        scale->Build();
        std::uint32_t state = 12345;
        cells.resize(std::size_t(Rows) * Columns);
        for (float& v : cells) {
            state = state * 1664525u + 1013904223u;
            v = (state >> 30) == 0 ? NAN : std::pow(10.0f, float(state >> 8) / float(1 << 24) * 3.7f - 2);
        }
        model.Rows = Rows;
        model.Columns = Columns;
        model.CellType = TCellType::Float32;
        model.Cells = reinterpret_cast<const std::uint8_t*>(cells.data());
    }
    std::unique_ptr<TColourScale> scale = std::make_unique<TColourScale>();
    TDisplayScale display;
    std::vector<float> cells;
    TProductModel model;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The shipped boundary file, loaded once.
TCartogList* Boundaries()
{
    static TCartogList* lines = [] {
        auto* list = new TCartogList;
        list->LoadFromFile(QUORIN_SOURCE_DIR "/data/Countries.dat");
        return list;
    }();
    return lines;
}

void Overlays(benchmark::State& state, TViewPreset preset)
{
    TMapping mapping;
    SetUpViewMapping(mapping, TViewSpec{preset, -30, 30, 0}, ViewWidth, ViewHeight);
    TBitmap view;
    view.SetSize(ViewWidth, ViewHeight);
    for (auto _ : state) {
        TViewOverlays boundaries;
        boundaries.Boundaries = Boundaries();
        DrawViewOverlays(view, mapping, boundaries);
        benchmark::DoNotOptimize(view.Bits());
    }
    state.counters["segments"] = Boundaries()->Count();
}

// The graticule alone on a view of `width` x `height` (0: the preset's at
// full-screen size; the native view's own grid otherwise): as the view draws
// it now, or as the engine's own drawing call draws it, for comparison.
void Graticule(benchmark::State& state, TViewPreset preset, bool engine, std::int32_t width = ViewWidth,
               std::int32_t height = ViewHeight, bool native = false)
{
    TMapping mapping;
    if (native)
        SetUpNativeMapping(mapping, width, height);
    else
        SetUpViewMapping(mapping, TViewSpec{preset, -30, 30, 0}, width, height);
    TBitmap view;
    view.SetSize(width, height);
    for (auto _ : state) {
        if (engine)
            mapping.DrawGraticule(&view, 30, 30, clWhite, 0xA0A0A0, 0, 0, false, 0x1F, clBlack);
        else
            DrawViewGraticule(view, mapping, native ? NativeGraticuleScale(width, height) : 1);
        benchmark::DoNotOptimize(view.Bits());
    }
}

void Redraw(benchmark::State& state, TViewPreset preset, bool layers, TCartogList* lines = nullptr)
{
    Fixture& f = Shared();
    const TCellColours colours{*f.scale, f.display};
    const TModelColours modelColours(&f.model);
    TViewOverlays overlays;
    overlays.Boundaries = lines;
    overlays.Graticule = true;
    TMapping mapping;
    SetUpViewMapping(mapping, TViewSpec{preset, -30, 30, 0}, ViewWidth, ViewHeight);
    TBitmap view;
    view.SetSize(ViewWidth, ViewHeight);
    for (auto _ : state) {
        // With its layers, the window's whole redraw.
        if (layers)
            RenderViewPart(&f.model, modelColours, mapping, overlays, view);
        else
            PaintProjected(f.model, colours, mapping, view);
        benchmark::DoNotOptimize(view.Bits());
    }
}

void RegisterAll()
{
    for (const TPresetInfo& info : ViewPresets()) {
        benchmark::RegisterBenchmark((std::string("Cells/") + info.Name).c_str(),
                                     [p = info.Preset](benchmark::State& s) { Redraw(s, p, false); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (const TPresetInfo& info : ViewPresets())
        for (const bool engine : {true, false})
            benchmark::RegisterBenchmark((std::string(engine ? "GraticuleEngine/" : "Graticule/") + info.Name).c_str(),
                                         [p = info.Preset, engine](benchmark::State& s) { Graticule(s, p, engine); })
                ->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const bool engine : {true, false})
        benchmark::RegisterBenchmark(engine ? "GraticuleEngine/native-4km" : "Graticule/native-4km",
                                     [engine](benchmark::State& s) {
                                         Graticule(s, TViewPreset::Equirectangular, engine, Columns, Rows, true);
                                     })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("CellsGraticuleLegend/globe", [](benchmark::State& s) { Redraw(s, TViewPreset::Globe, true); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const TViewPreset preset : {TViewPreset::Globe, TViewPreset::LambertConic}) {
        const std::string name = PresetInfo(preset).Name;
        benchmark::RegisterBenchmark(("CellsBoundariesGraticuleLegend/" + name).c_str(),
                                     [preset](benchmark::State& s) { Redraw(s, preset, true, Boundaries()); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("Boundaries/" + name).c_str(),
                                     [preset](benchmark::State& s) { Overlays(s, preset); })
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    TextRenderer::EnsureApplication(); // the graticule and legend texts
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
