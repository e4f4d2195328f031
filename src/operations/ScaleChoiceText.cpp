// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleChoiceText.h"

#include "NumberParsing.h"

#include <charconv>

namespace quorin {

namespace {

// The shortest text that reads back as the same single ("0.1", not
// "0.100000001"), in no locale's own way.
std::string NumberText(float value)
{
    // The plain to_chars overload gives the shortest digits that read back as the same float and
    // writes no terminating zero, so the string is built up to `end`.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

} // namespace

// Everything is gathered in `parsed` and moved into `choice` at the end, so a returned problem or
// a palette that raises leaves the caller's choice untouched.
std::string ParseScaleChoice(const TScaleChoiceText& text, TScaleChoice& choice)
{
    TScaleChoice parsed;
    if (!text.Min.empty() || !text.Max.empty()) {
        double min = 0, max = 0;
        if (!ParseNumber(text.Min, min) || !ParseNumber(text.Max, max))
            return "The range takes two numbers, its minimum and its maximum.";
        // Narrowed before RangeProblem sees it: 0.1 and 0.100000001 become the same float and are
        // judged as equal bounds.
        parsed.Range = TScaleRange{float(min), float(max)};
    }
    if (!text.Scale.empty()) {
        bool logarithmic = false;
        if (!ScaleByWord(text.Scale, logarithmic))
            return "The scale is log or linear, not " + text.Scale + ".";
        parsed.Logarithmic = logarithmic;
    }
    if (parsed.Range) {
        // Needs the scale word parsed first; with none given the range is judged as linear.
        const std::string problem =
            RangeProblem(parsed.Range->Min, parsed.Range->Max, parsed.Logarithmic.value_or(false));
        if (!problem.empty())
            return "The range makes no sense: " + problem + ".";
    }
    // Last, so that the file is read only once the other texts have passed.
    if (!text.Palette.empty()) {
        parsed.PaletteFile = text.Palette;
        parsed.Palette = std::make_shared<const TCptPalette>(ReadCptPalette(text.Palette));
    }
    choice = std::move(parsed);
    return {};
}

TScaleChoiceText ScaleChoiceTextOf(const TScaleChoice& choice)
{
    TScaleChoiceText text;
    if (choice.Range) {
        text.Min = NumberText(choice.Range->Min);
        text.Max = NumberText(choice.Range->Max);
    }
    // An unset scale stays an empty text, distinct from "linear".
    if (choice.Logarithmic)
        text.Scale = *choice.Logarithmic ? "log" : "linear";
    text.Palette = choice.PaletteFile;
    return text;
}

} // namespace quorin
