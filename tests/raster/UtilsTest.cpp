// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocaleGuard.h"
#include "Utils.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace quorin;

TEST(LatLonText, WritesMagnitudesWithHemispheres)
{
    struct Case { float lat, lon; int decimals; const char* text; };
    // The letter comes from the sign before rounding: -0.004 prints as 0.00 but stays S, while
    // negative zero is not below zero and gets N and E. Rounding may also carry up to the limit,
    // as 179.996 does to 180.00.
    const Case cases[] = {
        {-89, -179, 2, "Lat: 89.00°S  Lon: 179.00°W"},
        {0, 0, 2, "Lat: 0.00°N  Lon: 0.00°E"},
        {-0.0f, -0.0f, 2, "Lat: 0.00°N  Lon: 0.00°E"},
        {12.3456f, -45.6789f, 3, "Lat: 12.346°N  Lon: 45.679°W"},
        {-0.004f, 179.996f, 2, "Lat: 0.00°S  Lon: 180.00°E"},
        {45.5f, 10.25f, 0, "Lat: 46°N  Lon: 10°E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LatLonText(c.lat, c.lon, c.decimals), c.text);
}

TEST(LatLonText, UsesTheUsersDecimalSeparator)
{
    // The guard must stay in scope for both checks; its destructor puts the previous default
    // locale back.
    LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(LatLonText(-89, -179, 2), "Lat: 89,00°S  Lon: 179,00°W");
    EXPECT_EQ(FormatFixed(0.1f, 2), "0,10");
}

TEST(FormatFixed, RoundsExactHalvesAwayFromZero)
{
    struct Case { long double value; int decimals; const char* text; };
    // Halves such as 0.125, 2.5 and -1.25 are exact in binary, so they are true ties. Rounding to
    // even would give 0.12, 2 and -1.2 instead.
    const Case cases[] = {
        {179.875L, 2, "179.88"}, {179.625L, 2, "179.63"}, {0.125L, 2, "0.13"},
        {2.5L, 0, "3"}, {0.0004L, 3, "0.000"}, {59.998L, 0, "60"}, {-1.25L, 1, "-1.3"},
        {static_cast<float>(0.1f), 3, "0.100"}, {1234567.5L, 0, "1234568"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << static_cast<double>(c.value);
}

TEST(Swap32, ReversesTheBytesOfABigEndianFloat)
{
    static_assert(Swap32(0x11223344u) == 0x44332211u);
    // These are the bytes of 1.0f, 0x3F800000, with the highest first. A little-endian machine
    // loads them as 0x0000803F, and the swap restores the value.
    const unsigned char bigEndianOne[4] = {0x3F, 0x80, 0x00, 0x00};
    std::uint32_t loaded = 0;
    std::memcpy(&loaded, bigEndianOne, 4);
    EXPECT_EQ(std::bit_cast<float>(Swap32(loaded)), 1.0f);
}

TEST(DegreeSign, IsTheOneCharacterDegreeSign)
{
    // One character, but two bytes in UTF-8.
    EXPECT_EQ(DegreeSign, "\xC2\xB0");
}
