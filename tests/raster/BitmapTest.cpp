// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"

#include <gtest/gtest.h>

using namespace quorin;

// The stride is three bytes per pixel rounded up to a multiple of four: width 3 needs 9 bytes and
// takes 12, width 5 needs 15 and takes 16, while 8640 needs 25920, which is already a multiple.
TEST(Bitmap, ScanlinesArePaddedToFourBytesWithRowZeroFirst)
{
    struct Case { int width; std::size_t stride; };
    for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{8640, 25920}}) {
        TBitmap b;
        b.SetWidth(c.width);
        b.SetHeight(3);
        EXPECT_EQ(b.Stride(), c.stride) << c.width;
        // The difference is signed, so rows stored bottom-up would show here as a negative step.
        EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), std::ptrdiff_t(c.stride));
        EXPECT_EQ(b.ScanLine(2) - b.ScanLine(0), std::ptrdiff_t(2 * c.stride));
    }
}

TEST(Bitmap, PixelBytesAreBlueGreenRed)
{
    TBitmap b;
    b.SetSize(4, 2);
    b.SetPixel(2, 1, RGBColour(10, 20, 30));
    // Column 2 starts 2 * 3 = 6 bytes into its row.
    const std::uint8_t* p = b.ScanLine(1) + 6;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(b.Pixel(2, 1), RGBColour(10, 20, 30));
}

TEST(Bitmap, NewAreasAreWhiteAndResizeKeepsTheSharedArea)
{
    TBitmap b;
    b.SetSize(3, 3);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    b.SetPixel(1, 1, clGray);
    b.SetWidth(6);
    b.SetHeight(5);
    EXPECT_TRUE(b.Is24Bit());
    EXPECT_EQ(b.Pixel(1, 1), clGray);
    EXPECT_EQ(b.Pixel(5, 4), clWhite);
    b.SetWidth(1);
    // Column 1 no longer exists at width 1. Pixel() answers clBlack for it, whereas ScanLine()
    // throws for a row outside the bitmap.
    EXPECT_EQ(b.Pixel(1, 1), clBlack) << "outside the bitmap reads as nothing";
    b.SetWidth(3);
    EXPECT_EQ(b.Pixel(1, 1), clWhite) << "a column cut off and grown again is new";
}

TEST(Bitmap, ZeroInEitherDirectionEmptiesIt)
{
    TBitmap b;
    b.SetSize(10, 10);
    b.SetHeight(0);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Bits(), nullptr);
    EXPECT_THROW(b.ScanLine(0), std::out_of_range);
    // With the width at 0, a height of 2 still gives no area. Pixels appear only once both sides
    // are non-zero, and they start white.
    b.SetWidth(0);
    b.SetHeight(2);
    EXPECT_TRUE(b.Empty());
    b.SetWidth(2);
    EXPECT_EQ(b.Pixel(1, 1), clWhite);
}

TEST(Bitmap, ScanlineOutsideTheRowsThrows)
{
    TBitmap b;
    b.SetSize(2, 2);
    EXPECT_THROW(b.ScanLine(-1), std::out_of_range);
    EXPECT_THROW(b.ScanLine(2), std::out_of_range);
}

TEST(Bitmap, ChangesAreReported)
{
    TBitmap b;
    int calls = 0;
    // One call is expected from each of the three steps below, so SetSize must report once even
    // though it changes both width and height.
    b.OnChange = [&] { ++calls; };
    b.SetSize(4, 4);
    b.Canvas().FillRect({0, 0, 2, 2});
    b.Modified();
    EXPECT_EQ(calls, 3);
}

TEST(Bitmap, SwappingPixelsExchangesSizesAndContentsButNotCanvases)
{
    TBitmap a, b;
    a.SetSize(3, 2);
    a.SetPixel(2, 1, 0x123456);
    b.SetSize(5, 4);
    b.SetPixel(4, 3, 0x654321);
    TCanvas* canvasA = &a.Canvas();
    int changes = 0;
    // The handler is set after the pixels are prepared, so only the swap is counted.
    a.OnChange = [&] { ++changes; };
    a.SwapPixels(b);
    EXPECT_EQ(a.Width(), 5);
    EXPECT_EQ(a.Height(), 4);
    EXPECT_EQ(a.Pixel(4, 3), TColor(0x654321));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Pixel(2, 1), TColor(0x123456));
    EXPECT_EQ(&a.Canvas(), canvasA);
    EXPECT_EQ(&a.Canvas().Bitmap(), &a) << "the canvas still draws on its own bitmap";
    EXPECT_EQ(changes, 1) << "whoever shows it hears of the change";
}

// A picture as large as a whole product has its pixels stored differently.
TEST(Bitmap, AWholeProductPictureStartsWhiteAndKeepsItsPixelsWhenResized)
{
    TBitmap b;
    b.SetSize(8640, 4320);
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(8639, 4319), clWhite);
    b.SetPixel(8639, 2000, clGray);
    // Adding one row must carry over the pixel set in row 2000, and the added row 4320 must be
    // white like any new area.
    b.SetHeight(4321);
    EXPECT_EQ(b.Pixel(8639, 2000), clGray);
    EXPECT_EQ(b.Pixel(8639, 4320), clWhite);
}
