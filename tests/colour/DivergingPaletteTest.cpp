// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayScale.h"
#include "DivergingPalette.h"
#include "ScaleChoice.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorin;

namespace {

std::string Text(TColourEntry e)
{
    return std::to_string(e.Red) + "," + std::to_string(e.Green) + "," + std::to_string(e.Blue);
}

} // namespace

// A cell that did not change is drawn pure white, not a faint tint of
// either side, in the palette itself and once it is stretched over a
// comparison's symmetric range as the change is drawn; blues lie below,
// reds above, and the end colours beyond the range.
TEST(DivergingPalette, NoChangeIsPureWhiteBluesBelowRedsAbove)
{
    struct Case { const char* name; bool logarithmic; float min, max, noChange, below, above; };
    const Case cases[] = {
        {"difference over the palette's own range", false, -1, 1, 0, -0.5f, 0.5f},
        {"difference over a narrow range", false, -0.037f, 0.037f, 0, -0.02f, 0.02f},
        {"percent over a wide range", false, -250, 250, 0, -100, 100},
        {"ratio over the palette's own range", true, 0.1f, 10, 1, 0.5f, 2},
        {"ratio within a factor of 3", true, 1 / 3.0f, 3, 1, 0.6f, 1.7f},
        {"ratio within a factor of 1.05", true, 1 / 1.05f, 1.05f, 1, 0.98f, 1.02f},
    };
    const std::string white = "255,255,255";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto palette = DivergingPalette(c.logarithmic);
        EXPECT_EQ(Text(palette->ColourAt(c.noChange)), white);
        TScaleChoice choice;
        choice.Range = TScaleRange{c.min, c.max};
        choice.Logarithmic = c.logarithmic;
        choice.Palette = palette;
        TDisplayScale scale;
        scale.BuildChosen(ResolveScale(choice, c.logarithmic, c.min, c.max));
        EXPECT_EQ(Text(scale.ColourOf(c.noChange)), white);
        const TColourEntry below = scale.ColourOf(c.below), above = scale.ColourOf(c.above);
        EXPECT_GT(below.Blue, below.Red) << Text(below);
        EXPECT_GT(above.Red, above.Blue) << Text(above);
        const float beyondLow = c.logarithmic ? c.min / 2 : c.min * 2;
        EXPECT_EQ(Text(scale.ColourOf(beyondLow)), Text(scale.ColourOf(c.min)));
        EXPECT_EQ(Text(scale.ColourOf(c.max * 2)), Text(scale.ColourOf(c.max)));
    }
}
