// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CptPalette.h"

#include <memory>
#include <optional>
#include <string>

namespace quorin {

struct TScaleRange {
    float Min = 0;
    float Max = 0;
};

// The person's own colour scale for a variable, over the product's: any of
// a range, a linear or logarithmic measure, and a colour table. What is not
// chosen stays the product's.
struct TScaleChoice {
    std::optional<TScaleRange> Range;
    std::optional<bool> Logarithmic;
    std::shared_ptr<const TCptPalette> Palette;
    std::string PaletteFile; // where Palette was read from

    bool Empty() const { return !Range && !Logarithmic && !Palette; }
};

// The scale a product is drawn in once a choice is laid over its own.
struct TResolvedScale {
    // The product's own scale, untouched: nothing was chosen, or what was
    // chosen restates it. The picture is then the product's as ever.
    bool Own = true;
    bool Logarithmic = false;
    float Min = 0;
    float Max = 1;
    const TCptPalette* Palette = nullptr;
    // A table stretched over a range of the person's, not its own z range.
    bool Stretched = false;
};

// With a table and no range, the range is the table's z range; a table
// with a range is stretched over it.
TResolvedScale ResolveScale(const TScaleChoice& choice, bool ownLogarithmic, float ownMin, float ownMax);

// Why a resolved scale cannot be drawn ("--scale log needs a range above
// 0, not -2 to 45"), or "" when it can.
std::string ScaleProblem(const TResolvedScale& scale);
// Why a range makes no sense for a measure, or "".
std::string RangeProblem(float min, float max, bool logarithmic);

// "log" or "linear".
bool ScaleByWord(const std::string& word, bool& logarithmic);

} // namespace quorin
