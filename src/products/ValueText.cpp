// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueText.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorin {

// Formats a number to a count of significant digits, in exponent form when very small or large,
// and builds a cell's read-out from it: variable name, value, then units if there are any.
std::string SignificantText(double value, int digits)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    char text[64];
    const double magnitude = std::fabs(value);
    if (value == 0) {
        return "0";
    } else if (magnitude < 1e-4 || magnitude >= 1e9) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    } else {
        // The exponent after rounding to `digits` digits, so that a single
        // just below a power of ten (0.0099999998) shows as 0.0100.
        std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        const int exponent = std::atoi(std::strchr(text, 'e') + 1);
        // For 3 digits, 0.0099999998 prints as 1.00e-02, giving 2 + 2 = 4 decimals; 1234 would
        // give -1, held at 0 so all whole digits show.
        const int decimals = std::max(0, digits - 1 - exponent);
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

std::string CellValueText(const TProductModel& model, float value)
{
    // Tested before formatting, so a missing-data value never appears as a number.
    if (model.IsMissing(value))
        return model.Variable + " no data";
    std::string text = model.Variable + " " + SignificantText(value);
    if (!model.Units.empty())
        text += " " + model.Units;
    return text;
}

} // namespace quorin
