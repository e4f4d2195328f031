// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a shoreline file of a given size, or loads one into a line list, so
// that the peak resident memory of the load can be set against the file's
// size:
//   line_file_peak write FILE MB    polygons of 1000 points, 44-byte headers
//   line_file_peak load FILE        prints segments, points and the file size
//   /usr/bin/time -v line_file_peak load FILE   ("Maximum resident set size")
#include "ZelCartography.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace quorin;

namespace {

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(word >> shift));
}

int Write(const char* path, long megabytes)
{
    constexpr std::uint32_t Points = 1000;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return 1;
    const std::uint64_t target = std::uint64_t(megabytes) << 20;
    std::vector<std::uint8_t> polygon;
    std::uint64_t written = 0;
    for (std::uint32_t id = 0; written < target; ++id) {
        polygon.clear();
        // Identifier, count, land level with version 7, box, area, ...
        const std::uint32_t header[11] = {id, Points, 1u | 7u << 8, 0, 1000000, 0, 1000000, 5000, 5000, 0, 0};
        for (std::uint32_t w : header)
            PutWord(polygon, w);
        for (std::uint32_t i = 0; i < Points; ++i) {
            PutWord(polygon, (id * 7 + i) % 360000000u);
            PutWord(polygon, std::uint32_t(std::int32_t(i % 180000000u) - 90000000));
        }
        if (std::fwrite(polygon.data(), 1, polygon.size(), file) != polygon.size())
            return 1;
        written += polygon.size();
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

int Load(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0)
        return 1;
    TCartogList list;
    list.LoadFromFile(path);
    std::uint64_t points = 0;
    for (int i = 0; i < list.Count(); ++i)
        points += std::uint64_t(list.Items(i)->PointCount);
    std::printf("%d segments, %llu points, file %lld bytes\n", list.Count(), static_cast<unsigned long long>(points),
                static_cast<long long>(st.st_size));
    return list.FileName == path ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return Write(argv[2], std::atol(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "load") == 0)
        return Load(argv[2]);
    std::fprintf(stderr, "usage: line_file_peak write FILE MB | load FILE\n");
    return 2;
}
