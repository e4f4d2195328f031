// SPDX-License-Identifier: GPL-3.0-or-later
// PNG encoding of a full 4 km picture (8640 x 4320 pixels, 112 MB): each
// filter, deflater and level, on one thread and on all, with the file size
// as a counter, so that the default can be chosen by speed and size together.
#include "Bitmap.h"
#include "PngEncoder.h"

#include <benchmark/benchmark.h>
#include <cmath>

using namespace quorin;

namespace {

// A product-like picture: smooth colour fields with fine noise, black
// land-like blocks and grey lines.
const TBitmap& Picture()
{
    static TBitmap bitmap;
    if (bitmap.Empty()) {
        bitmap.SetSize(8640, 4320);
        std::uint32_t state = 1;
        for (int y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* line = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x) {
                state = state * 1664525u + 1013904223u;
                const bool land = std::sin(x * 0.0021) * std::cos(y * 0.0033) > 0.55;
                const int hue = int(128 + 100 * std::sin(x * 0.004 + y * 0.003)) + int(state >> 31);
                line[3 * x] = land ? 0 : std::uint8_t(hue);
                line[3 * x + 1] = land ? 0 : std::uint8_t(255 - hue / 2);
                line[3 * x + 2] = land ? 0 : std::uint8_t(hue / 3 + 80);
                if (x % 500 == 0 || y % 500 == 0)
                    line[3 * x] = line[3 * x + 1] = line[3 * x + 2] = 128;
            }
        }
    }
    return bitmap;
}

void BM_EncodePng(benchmark::State& state)
{
    const TPngOptions options{TPngOptions::TFilter(state.range(0)), int(state.range(1)), unsigned(state.range(2)), TDeflater(state.range(3))};
    std::size_t size = 0;
    for (auto _ : state)
        size = EncodePng(Picture(), [&size](const std::uint8_t*, std::size_t n) { size += n; return true; }, options) ? size : 0;
    state.counters["MB"] = double(size) / 1e6;
}

} // namespace

// Filter (0 none, 1 sub, 2 up), level, threads (0: one per processor),
// deflater (0 isal, 1 zlib).
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{0, 1, 2}, {1}, {0}, {0, 1}})
    ->Args({2, 1, 1, 0})
    ->Args({2, 1, 1, 1})
    ->Args({2, 0, 0, 0})
    ->Args({2, 3, 0, 0})
    ->Args({2, 6, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
