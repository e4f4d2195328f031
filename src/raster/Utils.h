// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quorin {

// The degree sign, U+00B0, in UTF-8.
extern const std::string DegreeSign;

// "Lat: 12.35°N  Lon: 45.68°W": magnitudes with hemisphere letters, in the
// user's decimal separator. Zero, negative zero included, is north and east.
std::string LatLonText(float lat, float lon, int decimals);

// The four bytes in reverse order.
constexpr std::uint32_t Swap32(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// The user's decimal separator, as a UTF-8 string.
std::string UserDecimalSeparator();

// Fixed-point text of a value with the given number of decimals, halves
// rounded away from zero, with the user's decimal separator.
std::string FormatFixed(long double value, int decimals);

} // namespace quorin
