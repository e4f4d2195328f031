// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quorin {

// A shoreline polygon header holds at most eleven 32-bit words.
constexpr int GshhsHeaderWords = 11;

// Byte order of shoreline files written on big-endian machines.
std::uint32_t SwapInt32(std::uint32_t value);
// All eleven words, whatever the header length in use.
void SwapGshhsHeader(std::uint32_t (&header)[GshhsHeaderWords]);
// Both words of one point record.
void SwapGshhsPoint(std::uint32_t (&point)[2]);

} // namespace quorin
