// SPDX-License-Identifier: GPL-3.0-or-later
#include "PixelMemory.h"

#include <new>
#include <utility>

#include <sys/mman.h>

namespace quorin {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;

#if defined(__SANITIZE_ADDRESS__)
#define QUORIN_WATCHED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIN_WATCHED_HEAP 1
#endif
#endif

// Below this a picture is a few hundred page faults at most: the heap serves.
// Under the address sanitizer the heap serves always, so that it keeps
// watching the pixels' bounds.
#ifdef QUORIN_WATCHED_HEAP
constexpr std::size_t MappedFrom = ~std::size_t(0);
#else
constexpr std::size_t MappedFrom = 4 * HugePage;
#endif

std::size_t RoundUp(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }
} // namespace

TPixelMemory::TPixelMemory(std::size_t size) : FSize(size)
{
    if (size == 0)
        return;
    if (size < MappedFrom) {
        FBytes = new std::uint8_t[size];
        return;
    }
    // One huge page more than needed, so that the bytes can start on a huge
    // page boundary; the kernel only backs what is touched.
    const std::size_t length = RoundUp(size, HugePage) + HugePage;
    void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    FMapping = mapping;
    FMappingSize = length;
    FBytes = reinterpret_cast<std::uint8_t*>(RoundUp(reinterpret_cast<std::uintptr_t>(mapping), HugePage));
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the bytes are still there, only slower
    // to touch.
    ::madvise(FBytes, RoundUp(size, HugePage), MADV_HUGEPAGE);
#endif
}

TPixelMemory::~TPixelMemory() { Release(); }

TPixelMemory::TPixelMemory(TPixelMemory&& other) noexcept
    : FBytes(std::exchange(other.FBytes, nullptr)), FSize(std::exchange(other.FSize, 0)),
      FMapping(std::exchange(other.FMapping, nullptr)), FMappingSize(std::exchange(other.FMappingSize, 0))
{
}

TPixelMemory& TPixelMemory::operator=(TPixelMemory&& other) noexcept
{
    if (this != &other) {
        Release();
        FBytes = std::exchange(other.FBytes, nullptr);
        FSize = std::exchange(other.FSize, 0);
        FMapping = std::exchange(other.FMapping, nullptr);
        FMappingSize = std::exchange(other.FMappingSize, 0);
    }
    return *this;
}

void TPixelMemory::Release() noexcept
{
    if (FMapping)
        ::munmap(FMapping, FMappingSize);
    else
        delete[] FBytes;
    FBytes = nullptr;
    FSize = 0;
    FMapping = nullptr;
    FMappingSize = 0;
}

} // namespace quorin
