// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductLayout.h"

#include "FileNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorin::ProductLayout {

namespace {
constexpr const char* FloatFragments[] = {
    "L3M_DAY_CHL_CHLOR_A_4KM",
    "L3M_DAY_CHL_CHLOR_A_9KM",
    "L3M_MO_CHL_CHLOR_A_4KM",
    "L3M_MO_CHL_CHLOR_A_9KM",
};
} // namespace

TGrid GridForSize(std::uint64_t fileSize)
{
    TGrid grid;
    if (fileSize > SmallGridThreshold)
        grid = NineKmGrid;
    if (fileSize > LargeGridThreshold)
        grid = FourKmGrid;
    return grid;
}

TCellEncoding EncodingForName(const std::string& path)
{
    const std::string name = UpperCaseAscii(FileNamePart(path));
    for (const char* fragment : FloatFragments)
        if (name.find(fragment) != std::string::npos)
            return TCellEncoding::Float;
    return TCellEncoding::ScaledIndex;
}

std::string CutShortMessage(const std::string& path, std::uint64_t fileSize, const TGrid& grid, TCellEncoding encoding)
{
    char text[256];
    std::snprintf(text, sizeof text, " holds %llu bytes, but a product of %d x %d cells of %d bytes needs %llu.",
                  static_cast<unsigned long long>(fileSize), grid.Columns, grid.Rows, CellWidth(encoding),
                  static_cast<unsigned long long>(RequiredSize(grid, encoding)));
    return "File cut short: " + FileNamePart(path) + text;
}

} // namespace quorin::ProductLayout
