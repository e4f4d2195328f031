// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelGSHHSdata.h"
#include "Utils.h"

namespace quorin {

// Reverses the byte order of shoreline words; headers and points are changed in place, so a second
// call undoes the first.
std::uint32_t SwapInt32(std::uint32_t value) { return Swap32(value); }

void SwapGshhsHeader(std::uint32_t (&header)[GshhsHeaderWords])
{
    for (std::uint32_t& word : header)
        word = SwapInt32(word);
}

void SwapGshhsPoint(std::uint32_t (&point)[2])
{
    point[0] = SwapInt32(point[0]);
    point[1] = SwapInt32(point[1]);
}

} // namespace quorin
