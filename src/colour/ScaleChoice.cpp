// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleChoice.h"

#include <sstream>

namespace quorin {

namespace {

// Default stream formatting keeps six significant digits, so two bounds that differ only beyond
// them read the same in a message.
std::string Text(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

TResolvedScale ResolveScale(const TScaleChoice& choice, bool ownLogarithmic, float ownMin, float ownMax)
{
    TResolvedScale scale;
    scale.Logarithmic = choice.Logarithmic.value_or(ownLogarithmic);
    // A borrowed pointer: the resolved scale holds no share of the table, so something else must
    // keep the table alive while the scale is in use.
    scale.Palette = choice.Palette.get();
    if (choice.Range) {
        scale.Min = choice.Range->Min;
        scale.Max = choice.Range->Max;
        scale.Stretched = scale.Palette != nullptr;
    } else if (scale.Palette) {
        scale.Min = scale.Palette->Low();
        scale.Max = scale.Palette->High();
    } else {
        scale.Min = ownMin;
        scale.Max = ownMax;
    }
    // The bounds are compared exactly, so a chosen range counts as the product's own only if it
    // gives the very same floats. A palette rules Own out even when its z range matches.
    scale.Own = !scale.Palette && scale.Logarithmic == ownLogarithmic && scale.Min == ownMin && scale.Max == ownMax;
    return scale;
}

std::string RangeProblem(float min, float max, bool logarithmic)
{
    // Written as a negation so that a NaN bound is refused along with equal and reversed ones.
    if (!(min < max))
        return "the range's minimum " + Text(min) + " is not below its maximum " + Text(max);
    // Testing min is enough, since max is already known to lie above it.
    if (logarithmic && !(min > 0))
        return "a logarithmic scale needs a range above 0, not " + Text(min) + " to " + Text(max);
    return {};
}

std::string ScaleProblem(const TResolvedScale& scale)
{
    // The product's own scale passes unchecked, whatever its bounds are.
    return scale.Own ? std::string() : RangeProblem(scale.Min, scale.Max, scale.Logarithmic);
}

bool ScaleByWord(const std::string& word, bool& logarithmic)
{
    if (word != "log" && word != "linear")
        return false;
    // Set only for a known word; on false the caller's value is left as it was.
    logarithmic = word == "log";
    return true;
}

} // namespace quorin
