// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductLayout.h"

#include "FileNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorin::ProductLayout {

namespace {
// Settles a raw product's shape from its size and name alone, and words the notices for files that
// do not fit. Size picks the grid and name picks the cell width, independently, so a float-named
// file of 20000000 bytes gets the smaller grid yet needs 37327302. The fragments must stay in
// upper case, because they are sought in an upper-cased name.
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
    // Must come after the smaller test, since a size past this limit passes both and the last
    // assignment wins. At exactly 74652102 bytes the smaller grid stays; one byte more selects the
    // larger.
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
    // Holds only the figures; the name is joined outside it, so a long one cannot cut the message
    // short.
    char text[256];
    std::snprintf(text, sizeof text, " holds %llu bytes, but a product of %d x %d cells of %d bytes needs %llu.",
                  static_cast<unsigned long long>(fileSize), grid.Columns, grid.Rows, CellWidth(encoding),
                  static_cast<unsigned long long>(RequiredSize(grid, encoding)));
    return "File cut short: " + FileNamePart(path) + text;
}

std::string CutShortReason()
{
    return "The file ends before the last of its cells: it was not copied or downloaded whole.";
}

std::string NoGridReason()
{
    return "A Level-3 mapped product holds more than " + std::to_string(SmallGridThreshold) +
           " bytes (its header and the smaller grid, " + std::to_string(NineKmGrid.Columns) + " x " +
           std::to_string(NineKmGrid.Rows) + " cells of 2 bytes); this file holds fewer.";
}

std::string WrongMarkerReason(std::uint64_t fileSize, const std::uint16_t* marker)
{
    if (fileSize == 0)
        return "The file is empty.";
    // A null marker must return here, before the dereference below.
    if (!marker)
        return "This is not a Level-3 mapped product: the file holds only " + std::to_string(fileSize) +
               " bytes, too few for the header such a product starts with.";
    return "This is not a Level-3 mapped product, or its header is damaged. The word at byte 28 reads " +
           std::to_string(*marker) + ", not " + std::to_string(RasterOffset) + ".";
}

} // namespace quorin::ProductLayout
