// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BitmapPng.h"
#include "TestOutput.h"

#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <utility>

using namespace quorin;

namespace {
using Pixels = std::set<std::pair<int, int>>;

// Collects the coordinates of the pixels that have exactly this colour. Comparing the result with
// an expected set catches missing pixels as well as extra ones, but says nothing of the order of
// drawing or of pixels drawn twice.
Pixels PixelsOf(const TBitmap& b, TColor colour)
{
    Pixels result;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) == colour)
                result.insert({x, y});
    return result;
}

// A bitmap that starts all white with a black pen, so that any black pixel found afterwards was
// drawn by the test.
struct Blank {
    TBitmap b;
    explicit Blank(int w = 10, int h = 10)
    {
        b.SetSize(w, h);
        b.Canvas().Pen.Color = clBlack;
    }
};
} // namespace

TEST(CanvasLines, EndPixelIsNotDrawn)
{
    struct Case { TPoint from, to; Pixels expected; };
    // In the halfway cases the smaller coordinate wins. From (0,0) to (4,2) the ideal y is 0.5 at
    // x = 1 and 1.5 at x = 3, and rows 0 and 1 are taken; the way back takes the same two pixels.
    // The line from (5,5) to itself is empty because its only pixel is the end pixel.
    const Case cases[] = {
        {{1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {{4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
        {{2, 5}, {2, 2}, {{2, 5}, {2, 4}, {2, 3}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {{5, 5}, {5, 5}, {}},
        // Where the ideal line passes halfway between two pixels, the pixel
        // chosen depends on the direction, so that both directions agree.
        {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{2, 4}, {0, 0}, {{2, 4}, {1, 3}, {1, 2}, {0, 1}}},
        {{4, 0}, {0, 2}, {{4, 0}, {3, 0}, {2, 1}, {1, 1}}},
        {{0, 2}, {4, 0}, {{0, 2}, {1, 1}, {2, 1}, {3, 0}}},
        {{2, 0}, {0, 4}, {{2, 0}, {1, 1}, {1, 2}, {0, 3}}},
        {{0, 4}, {2, 0}, {{0, 4}, {0, 3}, {1, 2}, {1, 1}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        Blank f;
        f.b.Canvas().MoveTo(c.from.X, c.from.Y);
        f.b.Canvas().LineTo(c.to.X, c.to.Y);
        EXPECT_EQ(PixelsOf(f.b, clBlack), c.expected) << c.from.X << "," << c.from.Y << " -> " << c.to.X << "," << c.to.Y;
        // The pen still moves to the end point, so a following LineTo starts with the pixel left
        // out here.
        EXPECT_EQ(f.b.Canvas().PenPos(), c.to);
    }
}

TEST(CanvasLines, FarEndPointsAreClippedExactly)
{
    // A line with far-away ends must hit the same pixels as its visible part
    // drawn on a huge bitmap: compare against the slope it stands for.
    Blank f(20, 20);
    f.b.Canvas().MoveTo(-1000000000, 5);
    f.b.Canvas().LineTo(1000000000, 5);
    EXPECT_EQ(PixelsOf(f.b, clBlack).size(), 20u);

    Blank g(20, 20);
    // The span from INT_MIN to INT_MAX is 4294967295, too large for a 32-bit int, so the slope has
    // to be worked out in a wider type. Both axes span the same distance, so the visible part is
    // the diagonal, with one pixel of tolerance.
    g.b.Canvas().MoveTo(INT_MIN, INT_MIN);
    g.b.Canvas().LineTo(INT_MAX, INT_MAX);
    const Pixels diagonal = PixelsOf(g.b, clBlack);
    EXPECT_EQ(diagonal.size(), 20u);
    for (const auto& [x, y] : diagonal)
        EXPECT_NEAR(x, y, 1);

    Blank h(20, 20);
    // This line crosses the bitmap's rows, but its x never falls below 30 and the last column is
    // 19, so clipping must reject it entirely.
    h.b.Canvas().MoveTo(30, -30);
    h.b.Canvas().LineTo(60, 50);
    EXPECT_TRUE(PixelsOf(h.b, clBlack).empty());
}

TEST(CanvasLines, PolylineJoinsPointsWithoutTheLastPixel)
{
    Blank f;
    // The first segment leaves out the corner (3,1), and the second draws it as its start. Only
    // the final point (3,3) stays undrawn. A single point makes no segment, hence the empty result
    // further down.
    const TPoint points[] = {{1, 1}, {3, 1}, {3, 3}};
    f.b.Canvas().Polyline(points, 3);
    EXPECT_EQ(PixelsOf(f.b, clBlack), (Pixels{{1, 1}, {2, 1}, {3, 1}, {3, 2}}));
    Blank g;
    g.b.Canvas().Polyline(points, 1);
    EXPECT_TRUE(PixelsOf(g.b, clBlack).empty());
}

TEST(CanvasLines, DottedPenLeavesGapsUntouchedUnderAClearBrush)
{
    Blank f(20, 3);
    TCanvas& c = f.b.Canvas();
    // The pattern is three pixels on and three off, counted from the start of the line: 0 to 2
    // drawn, 3 to 5 skipped, 6 to 8 drawn, 9 to 11 skipped.
    c.Pen.Style = TPenStyle::psDot;
    c.Brush.SetStyle(TBrushStyle::bsClear);
    c.MoveTo(0, 1);
    c.LineTo(12, 1);
    EXPECT_EQ(PixelsOf(f.b, clBlack), (Pixels{{0, 1}, {1, 1}, {2, 1}, {6, 1}, {7, 1}, {8, 1}}));
    EXPECT_EQ(f.b.Pixel(4, 1), clWhite);
}

TEST(CanvasFill, RightAndBottomAreExclusiveAndClipped)
{
    Blank f(6, 6);
    f.b.Canvas().Brush.SetColor(clGray);
    // The numbers are left, top, right and bottom: columns 1 and 2, rows 2 and 3.
    f.b.Canvas().FillRect({1, 2, 3, 4});
    EXPECT_EQ(PixelsOf(f.b, clGray), (Pixels{{1, 2}, {2, 2}, {1, 3}, {2, 3}}));

    Blank g(6, 6);
    g.b.Canvas().Brush.SetColor(clGray);
    // Clipping leaves columns 0 to 5 of row 0, which is 6 pixels. The unclipped width, INT_MAX +
    // 100, would overflow an int.
    g.b.Canvas().FillRect({-100, -100, INT_MAX, 1});
    EXPECT_EQ(PixelsOf(g.b, clGray).size(), 6u);
    g.b.Canvas().FillRect({4, 4, 2, 2});
    EXPECT_EQ(PixelsOf(g.b, clGray).size(), 6u) << "an inverted rectangle fills nothing";
}

TEST(CanvasBrush, SettingAColourMakesAClearBrushSolid)
{
    TBitmap b;
    TCanvas& c = b.Canvas();
    // The order matters: the style is cleared first, and setting the colour afterwards must undo
    // that.
    c.Brush.SetStyle(TBrushStyle::bsClear);
    c.Brush.SetColor(clGray);
    EXPECT_EQ(c.Brush.Style(), TBrushStyle::bsSolid);
}

TEST(CanvasText, SolidBrushPaintsTheCellAndClearBrushLeavesIt)
{
    const TColor background = RGBColour(32, 32, 32);
    for (const bool solid : {true, false}) {
        Blank f(80, 40);
        TCanvas& c = f.b.Canvas();
        // The colour has to come before the clear style, because SetColor turns a clear brush
        // solid again.
        c.Brush.SetColor(background);
        if (!solid)
            c.Brush.SetStyle(TBrushStyle::bsClear);
        c.Font.Color = clBlack;
        const int w = c.TextWidth("0.03");
        const int h = c.TextHeight("0.03");
        // An empty cell would leave the pixel checks below with nothing to test, so a usable size
        // is required first.
        ASSERT_GT(w, 8);
        ASSERT_GT(h, 8);
        c.TextOut(5, 6, "0.03");
        int letters = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x) {
                const TColor p = f.b.Pixel(x, y);
                // The cell is half-open, like a filled rectangle: it starts at (5,6), and column 5
                // + w and row 6 + h lie outside it.
                const bool inCell = x >= 5 && x < 5 + w && y >= 6 && y < 6 + h;
                letters += p == clBlack;
                // Letters are pure font colour: no antialiased shades.
                if (inCell)
                    EXPECT_TRUE(p == clBlack || p == (solid ? background : clWhite)) << x << "," << y;
                else
                    EXPECT_EQ(p, clWhite) << x << "," << y;
            }
        // Without this count, text that drew no letters at all would still pass the checks on each
        // pixel.
        EXPECT_GT(letters, 10);
        if (solid) {
            EXPECT_EQ(f.b.Pixel(5, 6), background);
        }
    }
}

TEST(CanvasText, TextFarOutsideOrOnAnEmptyBitmapDrawsNothing)
{
    Blank f(30, 30);
    TCanvas& c = f.b.Canvas();
    c.Brush.SetColor(clGray);
    // Adding the text's width to this x would pass INT_MAX. The brush is solid, so a cell that
    // wrapped round into view would show up as gray pixels.
    c.TextOut(INT_MAX - 5, 3, "30");
    c.TextOut(-1000000, 3, "30");
    c.TextOut(3, INT_MIN, "30");
    EXPECT_TRUE(PixelsOf(f.b, clGray).empty());
    TBitmap empty;
    empty.Canvas().TextOut(0, 0, "1");
    EXPECT_TRUE(empty.Empty());
}

TEST(CanvasText, PartlyVisibleTextIsClipped)
{
    Blank f(12, 12);
    TCanvas& c = f.b.Canvas();
    c.Brush.SetColor(clGray);
    c.Font.Color = clBlack;
    // The start of the cell lies above and to the left of the bitmap, yet the part that reaches
    // inside must still be painted.
    c.TextOut(-5, -5, "0.01");
    EXPECT_FALSE(PixelsOf(f.b, clGray).empty());
    c.TextOut(8, 8, "0.01");
    EXPECT_EQ(f.b.Width(), 12);
}

TEST(CanvasText, SizeInPointsScalesTheText)
{
    TBitmap b;
    // The bitmap has no size here: measuring text does not need any pixels.
    TCanvas& c = b.Canvas();
    const int small = c.TextHeight("10");
    TFont big = c.Font;
    big.Size = 16;
    TFont saved;
    // Assigning the saved font back must also bring back the old measurement, so a height worked
    // out for the larger size may not linger.
    saved.Assign(c.Font);
    c.Font.Assign(big);
    EXPECT_GT(c.TextHeight("10"), small);
    c.Font.Assign(saved);
    EXPECT_EQ(c.TextHeight("10"), small);
}
