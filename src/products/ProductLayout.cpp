/*
 * Derives how raw cells are laid out from two outside clues: the file's size picks the grid, and
 * its name picks float or scaled-index cells.
 */
#include "ProductLayout.h"

#include "FileNames.h"

#include <algorithm>
#include <cctype>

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
        grid = {2160, 4320, 2};
    // Tested second so that the larger grid replaces the smaller one; a size equal to a threshold
    // does not pass it.
    if (fileSize > LargeGridThreshold)
        grid = {4320, 8640, 1};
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

} // namespace quorin::ProductLayout
