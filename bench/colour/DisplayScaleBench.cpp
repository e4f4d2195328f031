// SPDX-License-Identifier: GPL-3.0-or-later
// Colouring the cells of a 9 km grid (2160 x 4320 native floats): the
// chlorophyll scale against the display scale, linear and logarithmic.
#include "ColourScale.h"
#include "DisplayScale.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

using namespace quorin;

namespace {

// Times ValueToColour, called once per cell, for the chlorophyll scale and for both forms of the
// display scale. The three benchmarks run the same loop in Colour over one shared array from
// Values, so their figures differ by the scale alone.
constexpr std::size_t Cells = 2160 * 4320;

// A third missing, the rest log-spread from 0.01 to about 50.
const std::vector<float>& Values()
{
    // Built on the first call and then shared, so the costly pow calls run once per process,
    // before any timed loop.
    static const std::vector<float> values = [] {
        std::vector<float> v(Cells);
        std::uint32_t state = 12345;
        for (float& x : v) {
            state = state * 1664525u + 1013904223u;
            x = (state >> 30) == 0 ? std::nanf("") : std::pow(10.0f, float(state >> 8) / float(1 << 24) * 3.7f - 2);
        }
        return v;
    }();
    return values;
}

// The template keeps the concrete scale type, so one loop serves two classes that share only the
// ValueToColour call.
template <class Scale>
void Colour(benchmark::State& state, const Scale& scale)
{
    const std::vector<float>& values = Values();
    std::vector<TColourEntry> pixels(Cells);
    for (auto _ : state) {
        for (std::size_t i = 0; i < Cells; ++i)
            pixels[i] = scale.ValueToColour(values[i]);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Cells));
}

void Chlorophyll(benchmark::State& state)
{
    auto scale = std::make_unique<TColourScale>();
    scale->Build();
    Colour(state, *scale);
}

void Display(benchmark::State& state, bool logarithmic)
{
    auto scale = std::make_unique<TDisplayScale>();
    // The random exponent stays below 1.7, so values end near 50 and none exceeds the upper bound
    // of 60.
    scale->Build(logarithmic, 0.01f, 60.0f);
    Colour(state, *scale);
}

} // namespace

BENCHMARK(Chlorophyll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Display, linear, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Display, logarithmic, true)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
