// SPDX-License-Identifier: GPL-3.0-or-later
#include "Utils.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

namespace quorin {

// Turns numbers and positions into text with the user's decimal separator. FormatFixed rounds the
// scaled magnitude to a whole number and splits its digits, so no C library separator gets in.
// LatLonText hands it magnitudes and appends hemisphere letters.
const std::string DegreeSign = "\u00B0";

std::string UserDecimalSeparator()
{
    return QLocale().decimalPoint().toStdString();
}

std::string FormatFixed(long double value, int decimals)
{
    if (!std::isfinite(value) || decimals < 0 || decimals > 18) {
        char text[128];
        std::snprintf(text, sizeof text, "%.*Lf", decimals < 0 ? 0 : decimals, value);
        return text;
    }
    const long double scale = std::pow(10.0L, decimals);
    const long double scaled = std::round(std::fabs(value) * scale); // halves away from zero
    std::string digits;
    // Below 2^63, so the cast to unsigned long long cannot overflow.
    if (scaled < 9.2e18L) {
        digits = std::to_string(static_cast<unsigned long long>(scaled));
    } else {
        char text[128];
        std::snprintf(text, sizeof text, "%.0Lf", scaled);
        digits = text;
    }
    // Pads so that one digit is left before the separator: 0.05 with 2 decimals gives "5", then
    // "005", then "0" and "05".
    if (digits.size() <= std::size_t(decimals))
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    // The sign is decided after rounding, so -0.001 with 2 decimals has no minus.
    std::string result = (value < 0 && scaled != 0) ? "-" : "";
    result += digits.substr(0, digits.size() - std::size_t(decimals));
    if (decimals > 0)
        result += UserDecimalSeparator() + digits.substr(digits.size() - std::size_t(decimals));
    return result;
}

std::string LatLonText(float lat, float lon, int decimals)
{
    const long double absLat = std::fabs(static_cast<long double>(lat));
    const long double absLon = std::fabs(static_cast<long double>(lon));
    // Negative zero compares equal to zero, so it counts as north and east.
    const char* ns = lat >= 0 ? "N" : "S";
    const char* ew = lon >= 0 ? "E" : "W";
    return "Lat: " + FormatFixed(absLat, decimals) + DegreeSign + ns + "  Lon: " + FormatFixed(absLon, decimals) + DegreeSign + ew;
}

} // namespace quorin
