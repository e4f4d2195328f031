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

void DrawOutsideBoxes(TBitmap& bitmap, const std::vector<TOutsideBox>& boxes)
{
    if (boxes.empty())
        return;
    TCanvas& canvas = bitmap.Canvas();
    const int h = bitmap.Height();
    int labelWidth = 0, labelHeight = 0;
    for (const TOutsideBox& box : boxes) {
        labelWidth = std::max(labelWidth, canvas.TextWidth(box.Label));
        labelHeight = std::max(labelHeight, canvas.TextHeight(box.Label));
    }
    const int left = (bitmap.Width() - BarWidth) / 2 + BarWidth + FrameSide + FrameGap;
    const int top = h - FrameTop, bottom = h - FrameBottom;
    const int right = left + FrameSide + BoxSide + LabelGap + labelWidth + FrameSide;
    canvas.Brush.SetColor(RGBColour(32, 32, 32));
    canvas.FillRect({left, top, right, bottom});
    // The rows share the frame's height evenly.
    const int pitch = (bottom - top) / int(boxes.size());
    canvas.Font.Color = clWhite;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int rowTop = top + int(i) * pitch;
        const int boxTop = rowTop + (pitch - BoxSide) / 2;
        const TColourEntry& c = boxes[i].Colour;
        // A thin white edge keeps a black or dark box apart from the frame.
        canvas.Brush.SetColor(clWhite);
        canvas.FillRect({left + FrameSide - 1, boxTop - 1, left + FrameSide + BoxSide + 1, boxTop + BoxSide + 1});
        canvas.Brush.SetColor(RGBColour(c.Red, c.Green, c.Blue));
        canvas.FillRect({left + FrameSide, boxTop, left + FrameSide + BoxSide, boxTop + BoxSide});
        canvas.Brush.SetColor(RGBColour(32, 32, 32));
        canvas.TextOut(left + FrameSide + BoxSide + LabelGap, rowTop + (pitch - labelHeight) / 2, boxes[i].Label);
    }
}

} // namespace quorin
