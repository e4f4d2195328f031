// Decoding a whole 9 km raster (2160 x 4320 cells) from memory into the
// bitmap, for index cells and for float cells.
#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductLayout.h"
#include "ProductPainter.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

using namespace quorin;

namespace {
// Times PaintRows as it turns a full raster of big-endian cells into bitmap pixels, and separately
// times the building of the colour tables. Cells generates the raster bytes, and Decode hands them
// to a model and paints all rows once per iteration. Generating cells, sizing the bitmap and the
// Build that painting needs come before the timed loop, so they are not counted. The generator's
// fixed seed gives each run the same bytes.
constexpr int Rows = 2160, Columns = 4320;

std::vector<std::uint8_t> Cells(ProductLayout::TCellEncoding encoding)
{
    std::vector<std::uint8_t> cells;
    const bool floats = encoding == ProductLayout::TCellEncoding::Float;
    cells.reserve(std::size_t(Rows) * Columns * (floats ? 4 : 2));
    std::uint32_t state = 12345;
    for (int i = 0; i < Rows * Columns; ++i) {
        state = state * 1664525u + 1013904223u;
        if (floats) {
            // A third fill value, the rest log-spread over the scale.
            const float v = (state >> 30) == 0 ? -32767.0f : std::pow(10.0f, float(state >> 8) / float(1 << 24) * 3.7f - 2);
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
            // The highest byte goes first, to match Float32BE: the fill value -32767.0f has the
            // bits 0xC6FFFE00 and is stored as C6 FF FE 00.
            for (int shift = 24; shift >= 0; shift -= 8)
                cells.push_back(std::uint8_t(bits >> shift));
        } else {
            cells.push_back(std::uint8_t(state >> 24));
            cells.push_back(std::uint8_t(state >> 16));
        }
    }
    return cells;
}

void Decode(benchmark::State& state, ProductLayout::TCellEncoding encoding)
{
    auto scale = std::make_unique<TColourScale>();
    scale->Build();
    const std::vector<std::uint8_t> cells = Cells(encoding);
    TBitmap bitmap;
    bitmap.SetSize(Columns, Rows);
    TProductModel model;
    model.Rows = Rows;
    model.Columns = Columns;
    model.CellType = encoding == ProductLayout::TCellEncoding::Float ? TCellType::Float32BE : TCellType::Index16BE;
    // The model takes a bare pointer into the vector, so cells must stay alive and keep its size
    // until the last paint.
    model.Cells = cells.data();
    TDisplayScale display;
    for (auto _ : state) {
        PaintRows(model, TCellColours{*scale, display}, bitmap, 0, Rows);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

void BM_DecodeIndexCells(benchmark::State& state) { Decode(state, ProductLayout::TCellEncoding::ScaledIndex); }
void BM_DecodeFloatCells(benchmark::State& state) { Decode(state, ProductLayout::TCellEncoding::Float); }

void BM_BuildColourTables(benchmark::State& state)
{
    auto scale = std::make_unique<TColourScale>();
    for (auto _ : state) {
        // The same object is rebuilt each time, so its allocation stays out of the figure.
        scale->Build();
        benchmark::DoNotOptimize(scale->ColourTable.data());
    }
}
} // namespace

BENCHMARK(BM_DecodeIndexCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloatCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildColourTables)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
