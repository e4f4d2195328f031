// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of --animate in its three steps, for the product named by
// QUORIN_BENCH_PRODUCT (else a 9 km demo product made for it): reading it in memory as a
// batch read does, drawing its 1280x720 view with the boundaries, legend
// and date stamp, and adding the real frame to a GIF, a WebM and an MP4
// (wall clock; the video encoders work on threads of their own). Medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only.
#include "AnimationWriter.h"
#include "OutputFormats.h"
#include "RenderRequest.h"
#include "LineOverlays.h"
#include "StreamFeedback.h"
#include "DateStamp.h"
#include "OpenProduct.h"
#include "ProductModel.h"
#include "RenderView.h"
#include "TextRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

using namespace quorin;

namespace {

constexpr TPictureSize Size{1280, 720};

std::string gProduct;

const std::string& Product() { return gProduct; }

// The product named by QUORIN_BENCH_PRODUCT, else a 9 km demo product made
// once in the temporary folder, so that a plain run measures something too.
std::string ChooseProduct(const char* program)
{
    if (const char* chosen = std::getenv("QUORIN_BENCH_PRODUCT"))
        return chosen;
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / "quorin-animate-bench" / "A20230012023031.L3m_MO_CHL_chlor_a_9km";
    if (std::filesystem::exists(made))
        return made.string();
    std::filesystem::create_directories(made.parent_path());
    const std::filesystem::path maker = std::filesystem::path(program).parent_path() / "make_demo_product";
    std::ostringstream command;
    command << '\'' << maker.string() << "' '" << QUORIN_LANDMASK_9KM << "' 9km float '" << made.string() << '\'';
    if (std::system(command.str().c_str()) != 0)
        return {};
    return made.string();
}

TOpenedProduct Read()
{
    TStreamFeedback feedback(std::cerr);
    TOpenOptions options;
    options.Twin = TTwinPolicy::Memory;
    return OpenProduct(Product(), options, feedback);
}

std::unique_ptr<TBitmap> Draw(const TProductModel& model, const TLineOverlays& lines)
{
    std::unique_ptr<TBitmap> frame = RenderView(&model, {}, lines.Drawn(TRenderRequest{}), Size);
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
    const TLineOverlays lines({});
    for (auto _ : state)
        benchmark::DoNotOptimize(Draw(*opened.Read.Model, lines));
}

void AddFrames(benchmark::State& state, const char* name)
{
    const TOpenedProduct opened = Read();
    const TLineOverlays lines({});
    const std::unique_ptr<TBitmap> frame = Draw(*opened.Read.Model, lines);
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    auto writer = OpenAnimation(path, AnimationFormatFor(path), {Size.Width, Size.Height, 10});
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
    gProduct = ChooseProduct(argv[0]);
    if (gProduct.empty()) {
        std::cerr << "no product: set QUORIN_BENCH_PRODUCT to one\n";
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
