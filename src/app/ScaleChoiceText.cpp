// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleChoiceText.h"

#include "CommandLine.h"

#include <sstream>

namespace quorin {

namespace {

// Nine significant digits bring any finite float back unchanged when read again: 0.1f becomes
// 0.100000001. The classic locale keeps the decimal separator a point.
std::string NumberText(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(9);
    text << value;
    return text.str();
}

} // namespace

// Returns an empty string on success and otherwise the sentence to show. The result is built in
// `parsed` and moved out last, so a refused text or a palette that throws leaves `choice` as it
// was.
std::string ParseScaleChoice(const TScaleChoiceText& text, TScaleChoice& choice)
{
    TScaleChoice parsed;
    if (!text.Min.empty() || !text.Max.empty()) {
        double min = 0, max = 0;
        if (!ParseNumber(text.Min, min) || !ParseNumber(text.Max, max))
            return "The range takes two numbers, its minimum and its maximum.";
        parsed.Range = TScaleRange{float(min), float(max)};
    }
    if (!text.Scale.empty()) {
        bool logarithmic = false;
        if (!ScaleByWord(text.Scale, logarithmic))
            return "The scale is log or linear, not " + text.Scale + ".";
        parsed.Logarithmic = logarithmic;
    }
    // Checked after the scale word is known, because the check depends on it; a scale left open is
    // checked as linear.
    if (parsed.Range) {
        const std::string problem =
            RangeProblem(parsed.Range->Min, parsed.Range->Max, parsed.Logarithmic.value_or(false));
        if (!problem.empty())
            return "The range makes no sense: " + problem + ".";
    }
    if (!text.Palette.empty()) {
        parsed.PaletteFile = text.Palette;
        parsed.Palette = std::make_shared<const TCptPalette>(ReadCptPalette(text.Palette));
    }
    choice = std::move(parsed);
    return {};
}

// The reverse of ParseScaleChoice: parts that are not set become empty strings, which it reads
// back as not set.
TScaleChoiceText ScaleChoiceTextOf(const TScaleChoice& choice)
{
    TScaleChoiceText text;
    if (choice.Range) {
        text.Min = NumberText(choice.Range->Min);
        text.Max = NumberText(choice.Range->Max);
    }
    if (choice.Logarithmic)
        text.Scale = *choice.Logarithmic ? "log" : "linear";
    text.Palette = choice.PaletteFile;
    return text;
}

} // namespace quorin
