// SPDX-License-Identifier: GPL-3.0-or-later
#include "Canvas.h"

#include "Bitmap.h"
#include "TextRenderer.h"

#include <algorithm>
#include <cstdlib>

namespace quorin {

namespace {
// A dotted pen draws three pixels and leaves three.
constexpr unsigned DotRun = 3;

// Products of two coordinate spans need more than 64 bits.
using Wide = __int128;

Wide FloorDiv(Wide a, Wide b)
{
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Steps i of the major axis (0 <= i < count) whose coordinate start + step * i
// lies in [0, limit): returns the first and one past the last, possibly empty.
void VisibleSteps(std::int64_t start, int step, std::int64_t count, std::int64_t limit, std::int64_t& first, std::int64_t& last)
{
    if (step > 0) {
        first = std::max<std::int64_t>(0, -start);
        last = std::min<std::int64_t>(count, limit - start);
    } else {
        first = std::max<std::int64_t>(0, start - (limit - 1));
        last = std::min<std::int64_t>(count, start + 1);
    }
    if (last < first)
        last = first;
}
// The platform's octants, counted clockwise from east on a screen whose y
// grows downwards: 1 is east-south-east, 3 south-south-west, 5 west-north-
// west, 6 north-north-west, 8 east-north-east.
int Octant(std::int64_t dx, std::int64_t dy)
{
    if (dy > 0)
        return dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
    return dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
}

} // namespace

TCanvas::TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

TCanvas::~TCanvas() { delete FText; }

TextRenderer& TCanvas::Text()
{
    if (!FText)
        FText = new TextRenderer;
    return *FText;
}

void TCanvas::MoveTo(std::int32_t x, std::int32_t y)
{
    FPenPos = {x, y};
    FDotPhase = 0;
}

void TCanvas::LineTo(std::int32_t x, std::int32_t y)
{
    DrawSegment(FPenPos, {x, y});
    FPenPos = {x, y};
    FBitmap.Modified();
}

void TCanvas::Polyline(const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    FDotPhase = 0;
    for (int i = 1; i < count; ++i)
        DrawSegment(points[i - 1], points[i]);
    FBitmap.Modified();
}

void TCanvas::PlotPenPixel(std::int32_t x, std::int32_t y)
{
    const bool on = Pen.Style == TPenStyle::psSolid || (FDotPhase / DotRun) % 2 == 0;
    ++FDotPhase;
    if (on)
        FBitmap.SetPixel(x, y, Pen.Color);
    else if (Brush.Style() == TBrushStyle::bsSolid)
        FBitmap.SetPixel(x, y, Brush.Color());
}

// Bresenham's line as the platform draws it, without its end pixel. Where the
// ideal line passes exactly between two pixels, lines heading into octants
// 3, 5, 6 and 8 take the pixel away from the start and the others the one
// towards it, so that a line covers the same pixels in both directions. The
// minor coordinate of step i is computed in closed form, so only the steps
// inside the bitmap are visited, however far away the end points lie.
void TCanvas::DrawSegment(TPoint from, TPoint to)
{
    const std::int64_t signedDx = std::int64_t(to.X) - from.X;
    const std::int64_t signedDy = std::int64_t(to.Y) - from.Y;
    const std::int64_t dx = std::llabs(signedDx);
    const std::int64_t dy = std::llabs(signedDy);
    const int sx = signedDx >= 0 ? 1 : -1;
    const int sy = signedDy >= 0 ? 1 : -1;
    const bool xMajor = dx > dy;
    const std::int64_t major = xMajor ? dx : dy;
    const std::int64_t minor = xMajor ? dy : dx;
    if (major == 0)
        return;
    const int octant = Octant(signedDx, signedDy);
    const int bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const std::int64_t majorStart = xMajor ? from.X : from.Y;
    const std::int64_t minorStart = xMajor ? from.Y : from.X;
    const int majorStep = xMajor ? sx : sy;
    const int minorStep = xMajor ? sy : sx;
    const std::int64_t majorLimit = xMajor ? FBitmap.Width() : FBitmap.Height();

    std::int64_t first = 0, last = 0;
    VisibleSteps(majorStart, majorStep, major, majorLimit, first, last);
    if (Pen.Style != TPenStyle::psSolid) {
        // The dot pattern counts the hidden pixels too.
        FDotPhase += unsigned(first % (2 * DotRun));
    }
    for (std::int64_t i = first; i < last; ++i) {
        const std::int64_t offset = std::int64_t(FloorDiv(Wide(2) * i * minor + major - 1 + bias, Wide(2) * major));
        const std::int64_t a = majorStart + majorStep * i;
        const std::int64_t b = minorStart + minorStep * offset;
        PlotPenPixel(std::int32_t(xMajor ? a : b), std::int32_t(xMajor ? b : a));
    }
    if (Pen.Style != TPenStyle::psSolid)
        FDotPhase += unsigned((major - last) % (2 * DotRun));
}

void TCanvas::FillRect(const TRect& rect)
{
    const std::int32_t left = std::max<std::int32_t>(rect.Left, 0);
    const std::int32_t top = std::max<std::int32_t>(rect.Top, 0);
    const std::int32_t right = std::min<std::int32_t>(rect.Right, FBitmap.Width());
    const std::int32_t bottom = std::min<std::int32_t>(rect.Bottom, FBitmap.Height());
    if (left >= right || top >= bottom)
        return;
    const TColor c = Brush.Color();
    for (std::int32_t y = top; y < bottom; ++y) {
        std::uint8_t* p = FBitmap.ScanLine(y) + 3 * std::size_t(left);
        for (std::int32_t x = left; x < right; ++x, p += 3) {
            p[0] = BlueOf(c);
            p[1] = GreenOf(c);
            p[2] = RedOf(c);
        }
    }
    FBitmap.Modified();
}

std::int32_t TCanvas::TextWidth(const std::string& text) { return Text().Width(Font, text); }

std::int32_t TCanvas::TextHeight(const std::string& text) { return Text().Height(Font, text); }

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text)
{
    const std::int32_t w = TextWidth(text);
    const std::int32_t h = TextHeight(text);
    // Far outside the bitmap nothing can show; the font engine is spared
    // coordinates it cannot represent.
    if (std::int64_t(x) + w <= 0 || std::int64_t(y) + h <= 0 || x >= FBitmap.Width() || y >= FBitmap.Height())
        return;
    if (Brush.Style() == TBrushStyle::bsSolid)
        FillRect({x, y, std::int32_t(std::min<std::int64_t>(std::int64_t(x) + w, INT32_MAX)),
                  std::int32_t(std::min<std::int64_t>(std::int64_t(y) + h, INT32_MAX))});
    Text().Draw(FBitmap, Font, x, y, text);
    FBitmap.Modified();
}

} // namespace quorin
