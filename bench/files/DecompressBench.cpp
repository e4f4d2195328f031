// Makes a synthetic 4 km product (8640 x 4320 two-byte cells, about 75 MB),
// compresses it with bzip2 and with pbzip2, and times DecompressBZ2File on
// both. Each run also checks that the output equals the product byte for
// byte and carries the input's modification time to the nanosecond; a
// mismatch fails the benchmark. Set QUORIN_BENCH_DIR to keep the files in a
// chosen folder (default: a fresh temporary folder, removed afterwards).
#include "BZ2files.h"
#include "MapFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 8640;
constexpr int kHeight = 4320;
const timespec kInputTime{1700000000, 987654321};

fs::path gFolder;
std::vector<char> gProduct;

// Scaled log10 chlorophyll over the sea, the fill value over "land": smooth
// fields with a little noise compress about as real products do.
std::vector<char> SyntheticProduct()
{
    std::vector<char> bytes(static_cast<std::size_t>(kWidth) * kHeight * 2);
    std::uint32_t state = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double lon = x * 2 * M_PI / kWidth, lat = y * M_PI / kHeight;
            const bool land = std::sin(3 * lon) * std::sin(2 * lat) + 0.3 * std::cos(7 * lon + lat) > 0.55;
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28) - 8;
            const auto value = static_cast<std::int16_t>(
                land ? -32767 : 4000 * std::sin(lat * 5) * std::cos(lon * 4 + lat) + noise);
            std::memcpy(&bytes[(static_cast<std::size_t>(y) * kWidth + x) * 2], &value, 2);
        }
    }
    return bytes;
}

double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compress(const std::string& tool, const fs::path& output)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string command = tool + " -c '" + (gFolder / "product").string() + "' > '" + output.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    const timespec times[2] = {{0, UTIME_OMIT}, kInputTime};
    ::utimensat(AT_FDCWD, output.c_str(), times, 0);
    std::cerr << tool << ": " << fs::file_size(output) << " bytes in " << Seconds(start) << " s\n";
}

void Prepare()
{
    const char* chosen = std::getenv("QUORIN_BENCH_DIR");
    if (chosen != nullptr) {
        gFolder = chosen;
        fs::create_directories(gFolder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "quorin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        gFolder = pattern;
    }
    gProduct = SyntheticProduct();
    std::ofstream(gFolder / "product", std::ios::binary).write(gProduct.data(), static_cast<std::streamsize>(gProduct.size()));
    std::cerr << "product: " << gProduct.size() << " bytes\n";
    Compress("bzip2 -9", gFolder / "bzip2.bz2");
    Compress("pbzip2 -9 -p2", gFolder / "pbzip2.bz2");
}

std::string CheckOutput(const fs::path& output)
{
    quorin::TMemMapStream stream(output.string());
    stream.SetReadOnly(true);
    stream.SetActive(true);
    if (stream.MapSize() != gProduct.size() || std::memcmp(stream.Memory(), gProduct.data(), gProduct.size()) != 0)
        return "output differs from the product";
    struct stat info {};
    ::stat(output.c_str(), &info);
    if (info.st_mtim.tv_sec != kInputTime.tv_sec || info.st_mtim.tv_nsec != kInputTime.tv_nsec)
        return "modification time not copied";
    return {};
}

void Decompress(benchmark::State& state, const std::string& name)
{
    const fs::path input = gFolder / (name + ".bz2");
    for (auto _ : state) {
        if (!quorin::DecompressBZ2File(input.string()))
            state.SkipWithError("nothing decompressed");
    }
    if (const std::string fault = CheckOutput(gFolder / name); !fault.empty())
        state.SkipWithError(fault.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gProduct.size()));
    state.counters["compressed"] = static_cast<double>(fs::file_size(input));
}

void MapAndTouch(benchmark::State& state)
{
    const std::string path = (gFolder / "product").string();
    for (auto _ : state) {
        quorin::TMemMapStream stream(path);
        stream.SetReadOnly(true);
        stream.SetActive(true);
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < stream.MapSize(); i += 4096)
            sum += stream.Memory()[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gProduct.size()));
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Prepare();
    benchmark::RegisterBenchmark("DecompressBZ2File/bzip2", Decompress, std::string("bzip2"))
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("DecompressBZ2File/pbzip2", Decompress, std::string("pbzip2"))
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("MapStream/touch every page", MapAndTouch)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("QUORIN_BENCH_DIR") == nullptr)
        fs::remove_all(gFolder);
    return 0;
}
