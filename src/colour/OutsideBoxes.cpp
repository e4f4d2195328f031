// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutsideBoxes.h"

#include "Bitmap.h"
#include "DisplayScale.h"
#include "ScaleLook.h"

#include <algorithm>

namespace quorin {

using namespace ScaleLook;

namespace {
constexpr int FrameGap = 6;  // between the legend's frame and the boxes'
constexpr int BoxSide = 12;
constexpr int LabelGap = 5;
} // namespace

std::vector<TOutsideBox> OutsideBoxes(const TDisplayScale& scale, const TColourEntry& missing)
{
    return {{"below", scale.BelowColour()}, {"above", scale.AboveColour()}, {"no data", missing}};
}

namespace {

constexpr TColor FrameColour = RGBColour(32, 32, 32);

// One box with its label right of it, its top-left corner at (x, y).
void DrawBox(TCanvas& canvas, int x, int y, const TOutsideBox& box, int labelTop)
{
    // A thin white edge keeps a black or dark box apart from the frame.
    canvas.Brush.SetColor(clWhite);
    canvas.FillRect({x - 1, y - 1, x + BoxSide + 1, y + BoxSide + 1});
    canvas.Brush.SetColor(RGBColour(box.Colour.Red, box.Colour.Green, box.Colour.Blue));
    canvas.FillRect({x, y, x + BoxSide, y + BoxSide});
    canvas.Brush.SetColor(FrameColour);
    canvas.TextOut(x + BoxSide + LabelGap, labelTop, box.Label);
}

} // namespace

void DrawOutsideBoxes(TBitmap& bitmap, const std::vector<TOutsideBox>& boxes)
{
    if (boxes.empty())
        return;
    TCanvas& canvas = bitmap.Canvas();
    canvas.Font.Color = clWhite;
    const int h = bitmap.Height();
    int labelWidth = 0, labelsWidth = 0, labelHeight = 0;
    for (const TOutsideBox& box : boxes) {
        const int width = canvas.TextWidth(box.Label);
        labelWidth = std::max(labelWidth, width);
        labelsWidth += width;
        labelHeight = std::max(labelHeight, canvas.TextHeight(box.Label));
    }
    const int legendLeft = (bitmap.Width() - BarWidth) / 2;
    const int left = legendLeft + BarWidth + FrameSide + FrameGap;
    const int right = left + FrameSide + BoxSide + LabelGap + labelWidth + FrameSide;
    if (right <= bitmap.Width()) {
        // A column in a frame of the legend's height, the rows sharing it.
        const int top = h - FrameTop, bottom = h - FrameBottom;
        canvas.Brush.SetColor(FrameColour);
        canvas.FillRect({left, top, right, bottom});
        const int pitch = (bottom - top) / int(boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const int rowTop = top + int(i) * pitch;
            DrawBox(canvas, left + FrameSide, rowTop + (pitch - BoxSide) / 2, boxes[i], rowTop + (pitch - labelHeight) / 2);
        }
        return;
    }
    // No room beside the legend in a narrow picture: one row over the
    // legend's right end instead.
    const int rowHeight = std::max(BoxSide, labelHeight) + 2 * LabelGap;
    const int width = FrameSide + int(boxes.size()) * (BoxSide + LabelGap) + labelsWidth +
                      int(boxes.size() - 1) * FrameSide + FrameSide;
    const int rowRight = legendLeft + BarWidth + FrameSide;
    const int rowLeft = std::max(0, rowRight - width);
    const int bottom = h - FrameTop - FrameGap, top = bottom - rowHeight;
    canvas.Brush.SetColor(FrameColour);
    canvas.FillRect({rowLeft, top, rowLeft + width, bottom});
    int x = rowLeft + FrameSide;
    for (const TOutsideBox& box : boxes) {
        DrawBox(canvas, x, top + (rowHeight - BoxSide) / 2, box, top + (rowHeight - labelHeight) / 2);
        x += BoxSide + LabelGap + canvas.TextWidth(box.Label) + FrameSide;
    }
}

} // namespace quorin
