// SPDX-License-Identifier: GPL-3.0-or-later
// The window's series panel against the series read in one go, for N
// daily products that are all the product named by QUORIN_BENCH_PRODUCT (a
// 9 km demo product) at a point in the open ocean: the panel reads on its
// own thread one product at a time, and redraws its chart as values
// arrive; ReadPointSeries is what --series does. Wall clock, from the
// start to the last value shown. Medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only.
#include "StreamFeedback.h"
#include "PointSeries.h"
#include "SeriesPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

using namespace quorin;

namespace {

constexpr double Latitude = -30.04, Longitude = -120.04; // the South Pacific

TProductSequence Sequence(std::size_t products)
{
    const char* path = std::getenv("QUORIN_BENCH_PRODUCT");
    TProductSequence sequence;
    for (std::size_t day = 0; day < products; ++day) {
        const std::int64_t start = 1672531200 + std::int64_t(day) * 86400; // 2023-01-01
        sequence.Entries.push_back({path ? path : "", {start, start + 86399}, "chlor_a"});
    }
    return sequence;
}

void BM_ReadPointSeries(benchmark::State& state)
{
    const TProductSequence sequence = Sequence(std::size_t(state.range(0)));
    TStreamFeedback feedback(std::cerr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadPointSeries(sequence, Latitude, Longitude, feedback));
}

void BM_SeriesPanel(benchmark::State& state)
{
    const TProductSequence sequence = Sequence(std::size_t(state.range(0)));
    SeriesPanel panel;
    panel.show();
    for (auto _ : state) {
        TSeriesRequest request;
        request.Sequence = sequence;
        request.Latitude = Latitude;
        request.Longitude = Longitude;
        request.Variable = "chlor_a";
        request.Logarithmic = true;
        panel.Start(std::move(request));
        while (panel.Reading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents(); // the chart's last drawing
        if (panel.Series().Values.size() != sequence.Entries.size())
            state.SkipWithError("the panel did not read every product");
    }
}

BENCHMARK(BM_ReadPointSeries)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SeriesPanel)->Arg(30)->Arg(365)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
