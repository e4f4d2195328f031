// SPDX-License-Identifier: GPL-3.0-or-later
// How long a step through a sequence takes in the window at full-screen
// size, from the key's work to the view painted: to a neighbour read ahead,
// and to a product not read yet (read, painted and shown whole), in the
// native view and on the globe, beside the same view merely redrawn.
//
// The sequence is four copies of a 9 km float product under monthly names
// (a synthetic one; QUORIN_BENCH_PRODUCT names a raw product to copy
// instead). Waits for the read-ahead between steps are not timed. Each
// repetition is one step: --benchmark_repetitions=5 gives medians.
#include "QuorinForm.h"
#include "RasterView.h"

#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace quorin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Columns = 4320, Rows = 2160;
constexpr std::size_t Header = 2502;
const char* const Months[] = {"A20030012003031.L3m_MO_CHL_chlor_a_9km", "A20030322003059.L3m_MO_CHL_chlor_a_9km",
                              "A20030602003090.L3m_MO_CHL_chlor_a_9km", "A20030912003120.L3m_MO_CHL_chlor_a_9km"};

fs::path gFolder;
TFormQuorin* gForm = nullptr;

// Big-endian float chlorophyll in smooth fields, the poles without data.
void WriteSyntheticProduct(const fs::path& path)
{
    std::vector<std::uint8_t> bytes(Header + std::size_t(Columns) * Rows * 4);
    bytes[28] = Header >> 8;
    bytes[29] = Header & 0xFF;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Columns; ++x) {
            const double lon = x * 2 * M_PI / Columns, lat = y * M_PI / Rows;
            const float value = (y < 200 || y > Rows - 200) ? -32767.0f
                                                            : float(std::exp(2 * std::sin(lat * 5) * std::cos(lon * 4 + lat)));
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            std::uint8_t* cell = &bytes[Header + (std::size_t(y) * Columns + std::size_t(x)) * 4];
            for (int i = 0; i < 4; ++i)
                cell[i] = std::uint8_t(bits >> (24 - 8 * i));
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Prepare()
{
    gFolder = fs::temp_directory_path() / ("quorin-bench-steps-" + std::to_string(::getpid()));
    fs::create_directories(gFolder);
    const char* given = std::getenv("QUORIN_BENCH_PRODUCT");
    const fs::path first = gFolder / Months[0];
    if (given && *given)
        fs::copy_file(given, first);
    else
        WriteSyntheticProduct(first);
    for (int i = 1; i < 4; ++i)
        fs::copy_file(first, gFolder / Months[i]);
}

void WaitFor(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void WaitForQuiet()
{
    WaitFor([] { return !gForm->Loading() && !gForm->ReadingAhead(); });
    QCoreApplication::processEvents();
}

// One timed step: from the call to the view painted with the new product.
double Step(const std::function<void()>& step)
{
    const auto start = Clock::now();
    step();
    WaitFor([] { return !gForm->Loading(); });
    gForm->ImageDisplay->repaint();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void ShowPreset(TViewPreset preset)
{
    if (gForm->Preset() != preset)
        gForm->SetPreset(preset);
    WaitForQuiet();
}

// Between places 1 and 2, whose neighbours are read ahead before each step.
void ReadAheadStep(benchmark::State& state)
{
    ShowPreset(TViewPreset(state.range(0)));
    gForm->ShowSequenceAt(1);
    WaitForQuiet();
    int delta = 1;
    for (auto _ : state) {
        state.SetIterationTime(Step([delta] { gForm->StepSequence(delta); }));
        delta = -delta;
        WaitForQuiet();
    }
}

// Between places 0 and 3: neither is held when the other is shown.
void ColdStep(benchmark::State& state)
{
    ShowPreset(TViewPreset(state.range(0)));
    gForm->ShowSequenceAt(0);
    WaitForQuiet();
    for (auto _ : state) {
        const int to = gForm->CurrentSequenceIndex() == 0 ? 3 : 0;
        state.SetIterationTime(Step([to] { gForm->ShowSequenceAt(to); }));
        WaitForQuiet();
    }
}

// No step: the same view drawn again, the floor every step pays.
void Redraw(benchmark::State& state)
{
    ShowPreset(TViewPreset(state.range(0)));
    for (auto _ : state) {
        const auto start = Clock::now();
        gForm->ImageDisplay->Invalidate();
        gForm->ImageDisplay->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        WaitForQuiet();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    Prepare();
    {
        TFormQuorin form({}, "");
        form.ShowMessageBox = [](const QString&, const QString&) {};
        form.resize(1920, 1080);
        form.show();
        gForm = &form;
        form.OpenPaths({QString::fromStdString(gFolder.string())});
        WaitForQuiet();
        for (const auto& [name, preset] : {std::pair("native", TViewPreset::Equirectangular),
                                           std::pair("globe", TViewPreset::Globe)}) {
            benchmark::RegisterBenchmark((std::string("View/redrawn without a step, ") + name).c_str(), Redraw)
                ->Arg(int(preset))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
            benchmark::RegisterBenchmark((std::string("Step/to a product read ahead, ") + name).c_str(), ReadAheadStep)
                ->Arg(int(preset))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
            benchmark::RegisterBenchmark((std::string("Step/to a product not read, ") + name).c_str(), ColdStep)
                ->Arg(int(preset))->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        gForm = nullptr;
    }
    fs::remove_all(gFolder);
    return 0;
}
