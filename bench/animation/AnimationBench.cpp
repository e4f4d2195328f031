// SPDX-License-Identifier: GPL-3.0-or-later
// The time AddFrame takes for a 1280x720 frame that looks like a view: a
// hue ramp over the sea, flat land, a few coastline and label colours. The
// time is the wall clock's: the video encoders work on threads of their
// own. Medians: --benchmark_repetitions=5 --benchmark_report_aggregates_only.
#include "AnimationWriter.h"
#include "Bitmap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace quorin;

namespace {

constexpr int Width = 1280, Height = 720;
constexpr int WarmUpFrames = 40;

// 200 hues from blue through green to red, as a colour scale draws them.
void HueRamp(int step, std::uint8_t* bgr)
{
    const double t = step / 199.0;
    bgr[0] = std::uint8_t(255 * std::max(0.0, 1 - 2 * t));
    bgr[1] = std::uint8_t(255 * (1 - std::abs(2 * t - 1)));
    bgr[2] = std::uint8_t(255 * std::max(0.0, 2 * t - 1));
}

// `shift` moves the field between frames, as the days of a sequence do.
void PaintView(TBitmap& bitmap, int shift)
{
    bitmap.SetSize(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x, pixel += 3) {
            const bool land = std::sin(x / 90.0) + std::cos(y / 70.0) > 1.2;
            const bool line = (x % 160 == 0) || (y % 120 == 0);
            if (line) {
                pixel[0] = pixel[1] = pixel[2] = 40;
            } else if (land) {
                pixel[0] = 90, pixel[1] = 110, pixel[2] = 120;
            } else {
                const double field = std::sin((x + shift * 7) / 53.0) * std::cos((y - shift * 3) / 37.0);
                HueRamp(int((field + 1) * 99.5), pixel);
            }
        }
    }
}

void AddFrames(benchmark::State& state, const char* name, TAnimationFormat format)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    TBitmap frames[4];
    for (int i = 0; i < 4; ++i)
        PaintView(frames[i], i);
    auto writer = OpenAnimation(path, format, {Width, Height, 10});
    // The video encoders hold up to some 30 frames before they encode the
    // first: filled first, so that the loop times the steady state, not
    // frames that are only queued.
    for (int i = 0; i < WarmUpFrames; ++i)
        writer->AddFrame(frames[i % 4]);
    int next = 0;
    for (auto _ : state) {
        writer->AddFrame(frames[next]);
        next = (next + 1) % 4;
    }
    // Timing stops with the loop: the encoder's last frames and the file's
    // index are no frame's cost. Without Finish, no file is left behind.
    writer.reset();
}

void BM_AddFrameGif(benchmark::State& state) { AddFrames(state, "quorin-bench.gif", TAnimationFormat::Gif); }
void BM_AddFrameWebM(benchmark::State& state) { AddFrames(state, "quorin-bench.webm", TAnimationFormat::WebM); }
void BM_AddFrameMp4(benchmark::State& state) { AddFrames(state, "quorin-bench.mp4", TAnimationFormat::Mp4); }

} // namespace

BENCHMARK(BM_AddFrameGif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddFrameWebM)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AddFrameMp4)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
