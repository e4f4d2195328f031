// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the first rows of a 4 km .bz2 product are painted, and how long
// the whole load takes, through the load the window runs (TBackgroundLoad:
// decompression into the twin, rows painted as their bytes arrive, then the
// product read). Each iteration starts without a twin.
//
// The product is a synthetic 4 km product of index cells, compressed with
// `bzip2 -9`; set QUORIN_BENCH_PRODUCT to the path of a .bz2 product to time
// that instead (its twin beside it is removed before every iteration).
// Each repetition is one load: --benchmark_repetitions=5 gives medians.
#include "BackgroundLoad.h"
#include "CompressedTwin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace quorin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Columns = 8640, Rows = 4320;
constexpr std::size_t Header = 2502, Trailer = 1024;

fs::path gFolder;
std::string gProduct; // the .bz2

// Big-endian scaled indices over the sea, 0 over "land": smooth fields with
// a little noise compress about as real products do.
void WriteSyntheticProduct(const fs::path& path)
{
    std::vector<std::uint8_t> bytes(Header + std::size_t(Columns) * Rows * 2 + Trailer);
    bytes[28] = Header >> 8;
    bytes[29] = Header & 0xFF;
    std::uint32_t state = 12345;
    for (int y = 0; y < Rows; ++y)
        for (int x = 0; x < Columns; ++x) {
            const double lon = x * 2 * M_PI / Columns, lat = y * M_PI / Rows;
            const bool land = std::sin(3 * lon) * std::sin(2 * lat) + 0.3 * std::cos(7 * lon + lat) > 0.55;
            state = state * 1664525u + 1013904223u;
            const int value = land ? 0 : 30000 + int(20000 * std::sin(lat * 5) * std::cos(lon * 4 + lat)) + int(state >> 28);
            std::uint8_t* cell = &bytes[Header + (std::size_t(y) * Columns + std::size_t(x)) * 2];
            cell[0] = std::uint8_t(value >> 8);
            cell[1] = std::uint8_t(value & 0xFF);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Prepare()
{
    if (const char* chosen = std::getenv("QUORIN_BENCH_PRODUCT")) {
        gProduct = chosen;
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "quorin-first-rows-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    gFolder = pattern;
    const fs::path plain = gFolder / "BENCH.L3m_MO_CHL_index_4km";
    WriteSyntheticProduct(plain);
    const std::string command = "bzip2 -9 '" + plain.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    gProduct = plain.string() + ".bz2";
    std::cerr << "product: " << fs::file_size(gProduct) << " bytes compressed\n";
}

struct TTimes {
    double FirstRows = -1, Whole = -1;
    std::int32_t Rows = 0; // rows in the first announcement
    bool Loaded = false;
};

// `partial`: also take the models of the early rows, as the window does
// for its reprojected views.
TTimes LoadOnce(bool partial)
{
    fs::remove(TwinPath(gProduct));
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    TTimes times;
    const Clock::time_point start = Clock::now();
    TBackgroundLoad::TEvents events;
    events.RowsReady = [&](std::shared_ptr<const TBitmap>, std::int32_t rows) {
        const std::lock_guard lock(mutex);
        if (times.FirstRows < 0 && rows > 0) {
            times.FirstRows = std::chrono::duration<double>(Clock::now() - start).count();
            times.Rows = rows;
        }
    };
    if (partial)
        events.PartialModel = [](TProductModelPtr) {};
    events.Finished = [&] {
        const std::lock_guard lock(mutex);
        times.Whole = std::chrono::duration<double>(Clock::now() - start).count();
        done = true;
        finished.notify_all();
    };
    TBackgroundLoad load(gProduct, {}, std::move(events));
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return done; });
    }
    times.Loaded = load.Result().Product != nullptr;
    return times;
}

void FirstRows(benchmark::State& state)
{
    double whole = 0;
    std::int32_t rows = 0;
    for (auto _ : state) {
        const TTimes times = LoadOnce(state.range(0) != 0);
        if (!times.Loaded || times.FirstRows < 0) {
            state.SkipWithError("the load failed or painted no rows before it ended");
            return;
        }
        state.SetIterationTime(times.FirstRows);
        whole += times.Whole;
        rows += times.Rows;
    }
    state.counters["whole_load_s"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
    state.counters["first_rows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Prepare();
    benchmark::RegisterBenchmark("Load/first rows painted", FirstRows)
        ->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark("Load/first rows painted, partial models taken", FirstRows)
        ->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gFolder.empty())
        fs::remove_all(gFolder);
    else
        fs::remove(TwinPath(gProduct));
    return 0;
}
