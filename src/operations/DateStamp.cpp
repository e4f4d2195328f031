// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateStamp.h"

#include "Bitmap.h"
#include "Canvas.h"

#include <algorithm>

namespace quorin {

namespace {

// The legend's frame colour: the stamp belongs to the same overlay family.
constexpr TColor BoxColour = RGBColour(32, 32, 32);
constexpr int TextSize = 14;
constexpr int Margin = 8;  // from the frame's corner to the box
constexpr int Padding = 6; // from the box's edge to the text

std::string Day(std::int64_t seconds)
{
    // The first ten characters of the ISO text are the date, as in 2003-07-01.
    return IsoTimeText(seconds).substr(0, 10);
}

} // namespace

std::string DateStampText(const TTimeCoverage& time)
{
    const std::string first = Day(time.Start), last = Day(time.End);
    return first == last ? first : first + " to " + last;
}

namespace {

// Also sets the canvas's font, which DrawDateStamp relies on when it writes the text. A text of
// 150 x 17 pixels gives a box from (8, 8) to (170, 37).
TRect StampBox(TCanvas& canvas, const std::string& text)
{
    canvas.Font.Size = TextSize;
    canvas.Font.Color = clWhite;
    const int width = canvas.TextWidth(text), height = canvas.TextHeight(text);
    return {Margin, Margin, Margin + width + 2 * Padding, Margin + height + 2 * Padding};
}

// Only the upper bounds need limiting, since the box starts at the positive margin. On a frame 5
// pixels wide both sides become 5, an empty box.
TRect Clipped(const TRect& box, std::int32_t width, std::int32_t height)
{
    return {std::min(box.Left, width), std::min(box.Top, height), std::min(box.Right, width),
            std::min(box.Bottom, height)};
}

} // namespace

// The tiny bitmap only lends its canvas for measuring; sharing StampBox and Clipped with
// DrawDateStamp keeps both answers equal.
TRect DateStampBox(const std::string& text, std::int32_t frameWidth, std::int32_t frameHeight)
{
    TBitmap measure;
    measure.SetSize(1, 1);
    return Clipped(StampBox(measure.Canvas(), text), frameWidth, frameHeight);
}

TRect DrawDateStamp(TBitmap& frame, const std::string& text)
{
    TCanvas& canvas = frame.Canvas();
    const TRect box = StampBox(canvas, text);
    canvas.Brush.SetColor(BoxColour);
    canvas.FillRect(box);
    canvas.TextOut(Margin + Padding, Margin + Padding, text);
    return Clipped(box, frame.Width(), frame.Height());
}

} // namespace quorin
