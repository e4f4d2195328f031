// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a whole 9 km raster (2160 x 4320 cells) from memory into the
// bitmap, for index cells and for float cells, in the product's own scale
// and in a range of the person's own; and index cells read in place
// from a mapped product file, through the guarded read-only map the loader
// uses (with the check for a file cut short after the paint) and through a
// plain map of the same file.
#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ModelColours.h"
#include "ProductLayout.h"
#include "CellsCutShort.h"
#include "ProductPainter.h"
#include "ProductReader.h"

#include <benchmark/benchmark.h>
#include <bit>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace quorin;

namespace {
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
    model.Cells = cells.data();
    TDisplayScale display;
    for (auto _ : state) {
        PaintRows(model, TCellColours{*scale, display}, bitmap, 0, Rows);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

// The same cells in a scale of the person's own (--range 0.1,10): index
// cells through the chosen scale's table of every index, float cells
// through the display scale.
void DecodeChosen(benchmark::State& state, ProductLayout::TCellEncoding encoding)
{
    const std::vector<std::uint8_t> cells = Cells(encoding);
    TBitmap bitmap;
    bitmap.SetSize(Columns, Rows);
    TProductModel model;
    model.Rows = Rows;
    model.Columns = Columns;
    model.CellType = encoding == ProductLayout::TCellEncoding::Float ? TCellType::Float32BE : TCellType::Index16BE;
    model.Cells = cells.data();
    TScaleChoice choice;
    choice.Range = TScaleRange{0.1f, 10};
    const TModelColours colours(&model, choice);
    for (auto _ : state) {
        PaintRows(model, colours.Cells(), bitmap, 0, Rows);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

// A 9 km index product in the temporary folder, removed at exit.
const std::string& ProductFile()
{
    static const std::string path = [] {
        std::string name = "/tmp/quorin-decode-bench-XXXXXX";
        const int fd = ::mkstemp(name.data());
        std::vector<std::uint8_t> bytes(ProductLayout::RasterOffset, 0);
        bytes[28] = ProductLayout::RasterOffset >> 8;
        bytes[29] = ProductLayout::RasterOffset & 0xFF;
        const std::vector<std::uint8_t> cells = Cells(ProductLayout::TCellEncoding::ScaledIndex);
        bytes.insert(bytes.end(), cells.begin(), cells.end());
        bytes.push_back(0); // past the threshold of the smaller grid
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        ::close(fd);
        std::atexit([] { std::remove(ProductFile().c_str()); });
        return name;
    }();
    return path;
}

void DecodeModel(benchmark::State& state, const TProductModel& model, bool checkCutShort)
{
    auto scale = std::make_unique<TColourScale>();
    scale->Build();
    TBitmap bitmap;
    bitmap.SetSize(Columns, Rows);
    TDisplayScale display;
    for (auto _ : state) {
        PaintRows(model, TCellColours{*scale, display}, bitmap, 0, Rows);
        if (checkCutShort && CellsCutShort(model))
            state.SkipWithError("cut short");
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
}

void BM_DecodeIndexCellsMappedGuarded(benchmark::State& state)
{
    const TReadResult read = ReadProduct(ProductFile());
    DecodeModel(state, *read.Model, true);
}

void BM_DecodeIndexCellsMappedPlain(benchmark::State& state)
{
    const int fd = ::open(ProductFile().c_str(), O_RDONLY);
    const std::size_t size = ProductLayout::SmallGridThreshold + 1;
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    TProductModel model;
    model.Rows = Rows;
    model.Columns = Columns;
    model.CellType = TCellType::Index16BE;
    model.Cells = static_cast<const std::uint8_t*>(view) + ProductLayout::RasterOffset;
    DecodeModel(state, model, false);
    ::munmap(view, size);
}

void BM_DecodeIndexCells(benchmark::State& state) { Decode(state, ProductLayout::TCellEncoding::ScaledIndex); }
void BM_DecodeFloatCells(benchmark::State& state) { Decode(state, ProductLayout::TCellEncoding::Float); }
void BM_DecodeIndexCellsChosenRange(benchmark::State& state) { DecodeChosen(state, ProductLayout::TCellEncoding::ScaledIndex); }
void BM_DecodeFloatCellsChosenRange(benchmark::State& state) { DecodeChosen(state, ProductLayout::TCellEncoding::Float); }

void BM_BuildColourTables(benchmark::State& state)
{
    auto scale = std::make_unique<TColourScale>();
    for (auto _ : state) {
        scale->Build();
        benchmark::DoNotOptimize(scale->ColourTable.data());
    }
}
} // namespace

BENCHMARK(BM_DecodeIndexCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloatCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIndexCellsChosenRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFloatCellsChosenRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIndexCellsMappedGuarded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIndexCellsMappedPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildColourTables)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
