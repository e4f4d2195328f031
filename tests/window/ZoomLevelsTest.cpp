// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZoomLevels.h"

#include <gtest/gtest.h>

using namespace quorin;

// Checks the zoom arithmetic, where a zoom is a fraction of screen pixels over image pixels. The
// first test maps screen positions and image lengths through it; the second moves between zoom
// steps and fits an image into a given area.
TEST(ZoomLevels, ScreenPixelsNameTheImagePixelUnderThem)
{
    struct Case {
        TZoom zoom;
        int screen;
        int image;
        int screenLength; // of 4320 image pixels
    };
    // Positions round down, also below zero: at 4/1, screen -1 is -0.25 and must give image pixel
    // -1, where truncation would give 0.
    const Case cases[] = {
        {{1, 8}, 0, 0, 540},    {{1, 8}, 7, 56, 540},  {{1, 8}, -1, -8, 540},
        {{1, 3}, 5, 15, 1440},  {{1, 3}, 1439, 4317, 1440}, {{1, 3}, -2, -6, 1440},
        {{1, 1}, 17, 17, 4320}, {{4, 1}, 7, 1, 17280}, {{4, 1}, 8, 2, 17280}, {{4, 1}, -1, -1, 17280},
        {{2, 3}, 5, 7, 2880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom.Num) + "/" + std::to_string(c.zoom.Den) + " at " + std::to_string(c.screen));
        EXPECT_EQ(c.zoom.ImagePixel(c.screen), c.image);
        EXPECT_EQ(c.zoom.ScreenLength(4320), c.screenLength);
    }
    EXPECT_EQ((TZoom{1, 3}).ScreenLength(10), 4) << "a partly covered pixel counts";
}

TEST(ZoomLevels, StepsAndFit)
{
    EXPECT_EQ(ZoomedIn({1, 1}), (TZoom{3, 2}));
    EXPECT_EQ(ZoomedOut({1, 1}), (TZoom{2, 3}));
    // 5/7 is about 0.71, between the steps 2/3 and 1/1.
    EXPECT_EQ(ZoomedIn({5, 7}), (TZoom{1, 1})) << "from between two steps to the next";
    EXPECT_EQ(ZoomedOut({5, 7}), (TZoom{2, 3}));
    EXPECT_EQ(ZoomedIn({16, 1}), (TZoom{16, 1}));
    EXPECT_EQ(ZoomedOut({1, 16}), (TZoom{1, 16}));
    EXPECT_FALSE(CanZoomIn({16, 1}));
    EXPECT_FALSE(CanZoomOut({1, 16}));
    EXPECT_TRUE(CanZoomOut({1, 8}));

    // The smaller ratio wins: 1000/4320 is about 0.23, 1000/2160 about 0.46.
    EXPECT_EQ(FitZoom(4320, 2160, 1000, 1000), (TZoom{1000, 4320})) << "the width limits";
    EXPECT_EQ(FitZoom(4320, 2160, 5000, 300), (TZoom{300, 2160})) << "the height limits";
    EXPECT_EQ(FitZoom(8640, 4320, 100, 100), (TZoom{1, 16})) << "never below the smallest step";
    // A zero width leaves no ratio to fit, so 1/1 is expected.
    EXPECT_EQ(FitZoom(0, 10, 100, 100), (TZoom{1, 1}));
}
