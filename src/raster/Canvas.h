// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Colour.h"
#include "Font.h"
#include "Geometry.h"

#include <cstdint>
#include <string>

namespace quorin {

class TBitmap;
class TextRenderer;

enum class TPenStyle { psSolid, psDot };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
};

class TBrush {
public:
    TColor Color() const { return FColor; }
    // Setting a colour makes a clear brush solid.
    void SetColor(TColor colour) { FColor = colour; FStyle = TBrushStyle::bsSolid; }
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style) { FStyle = style; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

// Drawing on a bitmap's pixels. Every operation clips at the bitmap's edges:
// nothing is written outside the buffer whatever the coordinates. Lines and
// fills are computed here pixel by pixel; text goes through Qt's font engine,
// unantialiased, straight onto the bitmap's memory.
class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(std::int32_t x, std::int32_t y);
    // Draws from the pen position to (x, y) without the end pixel.
    void LineTo(std::int32_t x, std::int32_t y);
    void FillRect(const TRect& rect);
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
    std::int32_t TextWidth(const std::string& text);
    std::int32_t TextHeight(const std::string& text);
    // Joins consecutive points with the pen; the last point's pixel is not drawn.
    virtual void Polyline(const TPoint* points, int count);

    TBitmap& Bitmap() { return FBitmap; }

private:
    void DrawSegment(TPoint from, TPoint to);
    void PlotPenPixel(std::int32_t x, std::int32_t y);
    TextRenderer& Text();

    TBitmap& FBitmap;
    TPoint FPenPos;
    unsigned FDotPhase = 0;
    TextRenderer* FText = nullptr;
};

} // namespace quorin
