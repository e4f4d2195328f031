// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// Writes a product file: a 2502-byte header with the marker at byte 28, the
// given cells from byte 2502 on, and the rest of `size` bytes as a hole of
// zeros, so that products of full size cost almost no disk.
inline void WriteProduct(const std::string& path, std::uint64_t size, std::uint16_t marker = 2502,
                         const std::vector<std::uint8_t>& cells = {})
{
    std::vector<std::uint8_t> head(2502, 0);
    head[28] = std::uint8_t(marker >> 8);
    head[29] = std::uint8_t(marker & 0xFF);
    head.insert(head.end(), cells.begin(), cells.end());
    if (head.size() > size)
        head.resize(size);
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    const bool written = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) && ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path);
}

inline void AppendBigEndian16(std::vector<std::uint8_t>& cells, std::uint16_t value)
{
    cells.push_back(std::uint8_t(value >> 8));
    cells.push_back(std::uint8_t(value & 0xFF));
}

inline void AppendBigEndianFloat(std::vector<std::uint8_t>& cells, float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        cells.push_back(std::uint8_t(bits >> shift));
}

// Records what a load tells the person.
class RecordingFeedback : public quorin::TLoadFeedback {
public:
    void BeginWait() override { ++Waits; }
    void EndWait() override { --Waits; }
    void ShowDecompressing(bool visible) override { Decompressing.push_back(visible); }
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }

    int Waits = 0;
    std::vector<bool> Decompressing;
    std::vector<std::string> Messages;
};

// Sizes of the grid thresholds and of full rasters.
constexpr std::uint64_t SmallThreshold = 18664902;
constexpr std::uint64_t LargeThreshold = 74652102;
constexpr std::uint64_t FloatSmallGridSize = 2502ull + 2160ull * 4320ull * 4ull;

// A 9 km product whose neighbouring cells all differ: index cells that step
// through the colour scale by column and by row.
inline std::uint16_t PatternIndex(int row, int column)
{
    return std::uint16_t(1000 + (row * 97 + column * 31) % 60000);
}

inline void WritePatternProduct(const std::string& path)
{
    constexpr int Rows = 2160, Columns = 4320;
    std::vector<std::uint8_t> cells;
    cells.reserve(std::size_t(Rows) * Columns * 2);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            AppendBigEndian16(cells, PatternIndex(r, c));
    WriteProduct(path, SmallThreshold + 1, 2502, cells);
}
