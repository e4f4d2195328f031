#include "ValueText.h"

#include <cmath>
#include <cstdio>

namespace quorin {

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
        // Decimals so that `digits` significant digits show, none beyond the
        // integer part of a large value.
        const int exponent = int(std::floor(std::log10(magnitude)));
        const int decimals = std::max(0, digits - 1 - exponent);
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

std::string CellValueText(const TProductModel& model, float value)
{
    if (model.IsMissing(value))
        return model.Variable + " no data";
    std::string text = model.Variable + " " + SignificantText(value);
    if (!model.Units.empty())
        text += " " + model.Units;
    return text;
}

} // namespace quorin
