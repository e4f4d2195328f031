// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a synthetic 4 km product (8640 x 4320 two-byte cells, about 75 MB),
// compresses it with bzip2 and with pbzip2, and times DecompressBZ2File on
// both, by the sequential and by the parallel route; and the parallel
// route's kernels: the scan for block markers and the decoding of one block.
// Each run also checks that the output equals the product byte for
// byte and carries the input's modification time to the nanosecond; a
// mismatch fails the benchmark. Set QUORIN_BENCH_DIR to keep the files in a
// chosen folder (default: a fresh temporary folder, removed afterwards).
#include "BZ2BlockDecoder.h"
#include "BZ2Markers.h"
#include "BZ2files.h"
#include "MapFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Times bzip2 decompression of whole files by two routes, the two block kernels, and the reading
// of a mapped file. Prepare writes the synthetic product and its compressed copies into gFolder
// and keeps the plain bytes in gProduct. The benchmarks depend on both globals, so main runs
// Prepare before it starts them and removes a temporary folder only after the last has finished.
constexpr int kWidth = 8640;
constexpr int kHeight = 4320;
// The nanosecond part has nine significant digits, so a copy made only to the microsecond would
// read 987654000 and fail the check in CheckOutput.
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
            // The top four bits give 0 to 15, so the noise runs from -8 to 7.
            const int noise = static_cast<int>(state >> 28) - 8;
            // Sea values stay within about 4008 of zero, so they fit 16 bits and cannot be
            // mistaken for the fill value.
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
    // With -c the tool writes to standard output and leaves the product in place, so both tools
    // can read the same file and the redirection picks the output name.
    const std::string command = tool + " -c '" + (gFolder / "product").string() + "' > '" + output.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
    // The redirection stamps the file with the current time, so the known modification time is set
    // afterwards. UTIME_OMIT leaves the access time as it is.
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
        // mkdtemp replaces the six X characters inside the string itself, so pattern holds the
        // real folder name from here on.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        gFolder = pattern;
    }
    gProduct = SyntheticProduct();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compressors read it.
    std::ofstream(gFolder / "product", std::ios::binary).write(gProduct.data(), static_cast<std::streamsize>(gProduct.size()));
    std::cerr << "product: " << gProduct.size() << " bytes\n";
    Compress("bzip2 -9", gFolder / "bzip2.bz2");
    // pbzip2 writes many short bzip2 streams one after another where bzip2 writes a single stream,
    // so the two files exercise different input structures.
    Compress("pbzip2 -9 -p2", gFolder / "pbzip2.bz2");
}

// Returns an empty string when the output is right, else the fault as text for SkipWithError.
std::string CheckOutput(const fs::path& output)
{
    quorin::TMemMapStream stream(output.string());
    stream.SetReadOnly(true);
    stream.SetActive(true);
    // The sizes are compared first, so memcmp never reads beyond a shorter mapping.
    if (stream.MapSize() != gProduct.size() || std::memcmp(stream.Memory(), gProduct.data(), gProduct.size()) != 0)
        return "output differs from the product";
    // Zeroed so that a failed stat leaves a time of 0, which does not match and is reported as a
    // fault.
    struct stat info {};
    ::stat(output.c_str(), &info);
    if (info.st_mtim.tv_sec != kInputTime.tv_sec || info.st_mtim.tv_nsec != kInputTime.tv_nsec)
        return "modification time not copied";
    return {};
}

void Decompress(benchmark::State& state, const std::string& name, quorin::TBZ2Route route)
{
    const fs::path input = gFolder / (name + ".bz2");
    quorin::TBZ2Options options;
    options.Route = route;
    for (auto _ : state) {
        if (!quorin::DecompressBZ2File(input.string(), options))
            state.SkipWithError("nothing decompressed");
    }
    // The output carries the input's name without .bz2. It is checked once, outside the timing, so
    // the check sees what the last iteration left.
    if (const std::string fault = CheckOutput(gFolder / name); !fault.empty())
        state.SkipWithError(fault.c_str());
    // Throughput counts decompressed bytes here, while ScanForMarkers counts the compressed bytes
    // it reads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gProduct.size()));
    state.counters["compressed"] = static_cast<double>(fs::file_size(input));
}

std::vector<std::uint8_t> CompressedBytes(const std::string& name)
{
    std::ifstream in(gFolder / (name + ".bz2"), std::ios::binary);
    // Stream buffer iterators skip no whitespace, so each byte of the binary file arrives
    // unchanged.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ScanForMarkers(benchmark::State& state)
{
    const auto bytes = CompressedBytes("bzip2");
    std::vector<quorin::TBZ2Marker> markers;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so later scans can reuse its storage.
        markers.clear();
        quorin::ScanMarkers(bytes.data(), bytes.size(), 0, bytes.size(), 0, markers);
        benchmark::DoNotOptimize(markers.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["markers"] = static_cast<double>(markers.size());
}

// The first block of the bzip2 -9 file: up to 900 kB before the run-length
// step, like every block of a product.
void DecodeOneBlock(benchmark::State& state)
{
    const auto bytes = CompressedBytes("bzip2");
    std::vector<quorin::TBZ2Marker> markers;
    quorin::ScanMarkers(bytes.data(), bytes.size(), 0, bytes.size(), 0, markers);
    quorin::TBZ2BlockDecoder decoder;
    std::uint64_t size = 0;
    for (auto _ : state) {
        // Blocks in a bzip2 stream start at any bit, not on byte boundaries, so the range is given
        // in bits from the first marker to the second. Byte 3 of the file is the level digit of
        // the header, '9' for this input.
        const quorin::TBZ2Block block = decoder.Decode(bytes.data(), bytes.size(), markers[0].Bit, markers[1].Bit,
                                                       char(bytes[3]), std::size_t(64) << 20);
        if (!block.Ok)
            state.SkipWithError("the first block does not decode");
        size = block.Size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    // The distance is in bits, and dividing by 8 gives whole bytes, rounded down.
    state.counters["compressed"] = static_cast<double>((markers[1].Bit - markers[0].Bit) / 8);
}

void MapAndTouch(benchmark::State& state)
{
    const std::string path = (gFolder / "product").string();
    for (auto _ : state) {
        // The stream is made anew in each iteration, so opening and mapping the file are part of
        // the time.
        quorin::TMemMapStream stream(path);
        stream.SetReadOnly(true);
        stream.SetActive(true);
        std::uint64_t sum = 0;
        // One byte in every 4096 is read, 18225 reads for the 74649600 bytes, yet the throughput
        // below counts the whole product. The sum keeps the compiler from dropping the reads.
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
    for (const char* name : {"bzip2", "pbzip2"}) {
        for (const auto& [routeName, route] : {std::pair("sequential", quorin::TBZ2Route::Sequential),
                                                std::pair("parallel", quorin::TBZ2Route::Parallel)}) {
            // Gives four names such as DecompressBZ2File/bzip2/sequential. Real time is used
            // because CPU time of the calling thread would miss work done on other threads.
            benchmark::RegisterBenchmark((std::string("DecompressBZ2File/") + name + "/" + routeName).c_str(),
                                         Decompress, std::string(name), route)
                ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("BZ2/scan for block markers", ScanForMarkers)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BZ2/decode one block", DecodeOneBlock)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MapStream/touch every page", MapAndTouch)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A folder chosen by the user is kept, and only the one made by mkdtemp is deleted.
    if (std::getenv("QUORIN_BENCH_DIR") == nullptr)
        fs::remove_all(gFolder);
    return 0;
}
