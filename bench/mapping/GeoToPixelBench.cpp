// SPDX-License-Identifier: GPL-3.0-or-later
// GeoToPixel of the global equirectangular layout, as the overlay drawing
// calls it once per boundary vertex on every product load. The allocation
// counter must stay at 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "ZelMapping.h"

namespace {
// Times single GeoToPixel and PixelToGeo calls and reports how many heap allocations their loops
// make. The replaced global operator new raises this counter, and each benchmark subtracts the
// count taken just before its loop, so set-up allocations are left out.
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for a size of 0, which would wrongly throw bad_alloc, so at least one
    // byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); } // NOLINT: pairs with the malloc above

namespace {

struct Vertex {
    float lon, lat;
};

std::vector<Vertex> Vertices()
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> lon(-180, 180), lat(-90, 90);
    std::vector<Vertex> v(4096);
    for (auto& p : v)
        p = {lon(random), lat(random)};
    return v;
}

void BM_GeoToPixelKind1(benchmark::State& state)
{
    quorin::TMapping m;
    m.SetKind(quorin::pkCylEquidistantFull);
    m.SetHeight(4320);
    m.SetWidth(8640);
    quorin::TMapping* mapping = &m; // called through the virtual slot, as the overlay does
    // Hides where the pointer leads, so the compiler cannot replace the virtual call with a direct
    // one.
    benchmark::DoNotOptimize(mapping);
    const std::vector<Vertex> vertices = Vertices();
    std::size_t i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        // The mask wraps the index because the vector has 4096 entries, a power of two: 4096
        // becomes 0. Both numbers must change together.
        const Vertex& v = vertices[i++ & 4095];
        std::int32_t x, y;
        benchmark::DoNotOptimize(mapping->GeoToPixel(v.lon, v.lat, x, y));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    state.counters["allocations"] = double(allocations.load() - before);
}
BENCHMARK(BM_GeoToPixelKind1);

void BM_PixelToGeoKind1(benchmark::State& state)
{
    quorin::TMapping m;
    m.SetKind(quorin::pkCylEquidistantFull);
    m.SetHeight(4320);
    m.SetWidth(8640);
    quorin::TMapping* mapping = &m;
    benchmark::DoNotOptimize(mapping);
    std::int32_t x = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        float lon, lat;
        // With x from 0 to 8639, x >> 1 gives rows 0 to 4319, so each pixel lies inside the map.
        benchmark::DoNotOptimize(mapping->PixelToGeo(x, x >> 1, lon, lat));
        benchmark::DoNotOptimize(lon);
        benchmark::DoNotOptimize(lat);
        // 7 and 8640 share no factor, so the steps reach every column before any repeats.
        x = (x + 7) % 8640;
    }
    state.counters["allocations"] = double(allocations.load() - before);
}
BENCHMARK(BM_PixelToGeoKind1);

} // namespace

BENCHMARK_MAIN();
