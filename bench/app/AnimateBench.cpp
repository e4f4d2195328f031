// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of --animate in its three steps, for the product named by
// QUORIN_BENCH_PRODUCT (a 9 km demo product): reading it in memory as a
// batch read does, drawing its 1280x720 view with the boundaries, legend
// and date stamp, and adding the real frame to a GIF, a WebM and an MP4
// (wall clock; the video encoders work on threads of their own). Medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only.
#include "AnimationWriter.h"
#include "CommandLine.h"
#include "CommandOverlays.h"
#include "ConsoleFeedback.h"
#include "DateStamp.h"
#include "OpenProduct.h"
#include "ProductModel.h"
#include "RenderView.h"
#include "TextRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

using namespace quorin;

namespace {

constexpr TPictureSize Size{1280, 720};

std::string Product()
{
    const char* path = std::getenv("QUORIN_BENCH_PRODUCT");
    return path ? path : "";
}

TOpenedProduct Read()
{
    TConsoleFeedback feedback(std::cerr);
    TOpenOptions options;
    options.Twin = TTwinPolicy::Memory;
    return OpenProduct(Product(), options, feedback);
}

std::unique_ptr<TBitmap> Draw(const TProductModel& model, const TCommandOverlays& lines)
{
    std::unique_ptr<TBitmap> frame = RenderView(&model, {}, lines.Drawn(TRenderView{}), Size);
    DrawDateStamp(*frame, "2023-01-01 to 2023-01-31");
    return frame;
}

void BM_ReadProduct(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Read());
}

void BM_DrawFrame(benchmark::State& state)
{
    const TOpenedProduct opened = Read();
    const TCommandOverlays lines({});
    for (auto _ : state)
        benchmark::DoNotOptimize(Draw(*opened.Read.Model, lines));
}

void AddFrames(benchmark::State& state, const char* name)
{
    const TOpenedProduct opened = Read();
    const TCommandOverlays lines({});
    const std::unique_ptr<TBitmap> frame = Draw(*opened.Read.Model, lines);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    auto writer = OpenAnimation(path, {Size.Width, Size.Height, 10});
    // The encoders hold some 30 frames before the first is encoded.
    for (int i = 0; i < 40; ++i)
        writer->AddFrame(*frame);
    for (auto _ : state)
        writer->AddFrame(*frame);
    writer.reset();
}

void BM_EncodeGif(benchmark::State& state) { AddFrames(state, "quorin-animate-bench.gif"); }
void BM_EncodeWebM(benchmark::State& state) { AddFrames(state, "quorin-animate-bench.webm"); }
void BM_EncodeMp4(benchmark::State& state) { AddFrames(state, "quorin-animate-bench.mp4"); }

} // namespace

BENCHMARK(BM_ReadProduct)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeGif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeWebM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeMp4)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    TextRenderer::EnsureApplication(); // the legend's and the stamp's texts
    benchmark::Initialize(&argc, argv);
    if (Product().empty()) {
        std::cerr << "set QUORIN_BENCH_PRODUCT to a product\n";
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
