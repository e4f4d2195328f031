// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace quorin {

// The bytes of a bitmap's pixels, undefined until written. A whole product
// picture (112 MB at 4 km) is taken from the kernel in 2 MiB-aligned pieces
// that may be backed by huge pages: touching it 4 KiB at a time would cost
// one page fault per page, which took longer than painting it.
class TPixelMemory {
public:
    TPixelMemory() = default;
    explicit TPixelMemory(std::size_t size);
    ~TPixelMemory();
    TPixelMemory(TPixelMemory&& other) noexcept;
    TPixelMemory& operator=(TPixelMemory&& other) noexcept;
    TPixelMemory(const TPixelMemory&) = delete;
    TPixelMemory& operator=(const TPixelMemory&) = delete;

    std::uint8_t* get() const { return FBytes; }
    std::size_t size() const { return FSize; }
    explicit operator bool() const { return FBytes != nullptr; }

private:
    void Release() noexcept;

    std::uint8_t* FBytes = nullptr;
    std::size_t FSize = 0;
    // Where the kernel's mapping starts and how long it is; zero when the
    // bytes came from the heap.
    void* FMapping = nullptr;
    std::size_t FMappingSize = 0;
};

} // namespace quorin
