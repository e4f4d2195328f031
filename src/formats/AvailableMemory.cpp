// SPDX-License-Identifier: GPL-3.0-or-later
#include "AvailableMemory.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quorin {

// Reads one figure from the kernel's memory report and turns byte counts into short text with
// binary units.
std::uint64_t AvailableMemoryBytes()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        if (line.rfind("MemAvailable:", 0) != 0)
            continue;
        // 13 is the length of "MemAvailable:"; the extraction skips the blanks after it, and the
        // figure counts kibibytes.
        std::istringstream fields(line.substr(13));
        std::uint64_t kibibytes = 0;
        if (fields >> kibibytes)
            return kibibytes * 1024;
    }
    return 0;
}

std::string ByteSizeText(std::uint64_t bytes)
{
    static const char* const Units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes);
    std::size_t unit = 0;
    // 1536 bytes take one step and become 1.5 KiB; the second condition keeps the index on the
    // last unit, EiB.
    while (value >= 1024 && unit + 1 < std::size(Units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, Units[unit]);
    return text;
}

} // namespace quorin
