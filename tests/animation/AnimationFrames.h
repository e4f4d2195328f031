// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small frames for the animation tests and what the tools make of a file.
#include "Bitmap.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct TRgb {
    int Red, Green, Blue;
};

inline void FillSolid(quorin::TBitmap& bitmap, int width, int height, TRgb colour)
{
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = std::uint8_t(colour.Blue);
            pixel[1] = std::uint8_t(colour.Green);
            pixel[2] = std::uint8_t(colour.Red);
        }
    }
}

// Every pixel its own colour as long as the frame has at most 64 rows and
// columns: far more than 256 colours in a small frame.
inline void FillGradient(quorin::TBitmap& bitmap, int width, int height)
{
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = std::uint8_t(255 - 4 * x);
            pixel[1] = std::uint8_t(4 * y);
            pixel[2] = std::uint8_t(4 * x);
        }
    }
}

// The standard output of a shell command, "" when it cannot run.
inline std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), got);
    return output;
}

inline std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
