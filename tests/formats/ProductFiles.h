// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Product fixtures of the product-library tests: the raw layout as the
// viewer tests write it, and products with an HDF4 header in front.
#include "ProductFixture.h"

#include <cstdint>
#include <string>
#include <vector>

inline void PutBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * (width - 1 - i)));
}

struct THdf4Descriptor {
    std::uint16_t Tag;
    std::uint32_t Offset;
    std::uint32_t Length;
};

// Writes a descriptor block at `at`: count, next block, descriptors.
inline void PutDescriptorBlock(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t next,
                               const std::vector<THdf4Descriptor>& descriptors)
{
    PutBigEndian(bytes, at, std::uint32_t(descriptors.size()), 2);
    PutBigEndian(bytes, at + 2, next, 4);
    std::size_t p = at + 6;
    for (const THdf4Descriptor& d : descriptors) {
        PutBigEndian(bytes, p, d.Tag, 2);
        PutBigEndian(bytes, p + 2, 1, 2);
        PutBigEndian(bytes, p + 4, d.Offset, 4);
        PutBigEndian(bytes, p + 8, d.Length, 4);
        p += 12;
    }
}

// The 2502-byte header of an HDF4 product: the magic, then one block whose
// second descriptor is the raster at byte 2502 (its offset's low half is the
// marker word at byte 28), with `length` as the raster's length.
inline std::vector<std::uint8_t> Hdf4Header(std::uint32_t length)
{
    std::vector<std::uint8_t> header(2502, 0);
    PutBigEndian(header, 0, 0x0e031301, 4);
    PutDescriptorBlock(header, 4, 0, {{30, 200, 92}, {702, 2502, length}});
    return header;
}

// A product of `size` bytes (the rest a hole of zeros) starting with `header`.
inline void WriteWithHeader(const std::string& path, std::uint64_t size, const std::vector<std::uint8_t>& header)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    const bool written = ::write(fd, header.data(), header.size()) == ssize_t(header.size()) && ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}
