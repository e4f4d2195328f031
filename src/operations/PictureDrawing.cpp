// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureDrawing.h"

#include "Bitmap.h"
#include "ModelColours.h"
#include "ProductModel.h"
#include "ProjectedView.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorin {

namespace {

// The bitmap's pixels are blue, green, red in memory.
void PutPixel(const std::uint8_t* bgr, std::uint8_t alpha, std::uint8_t* rgba)
{
    rgba[0] = bgr[2];
    rgba[1] = bgr[1];
    rgba[2] = bgr[0];
    rgba[3] = alpha;
}

// A colour as a pixel's bytes: a TColor holds red in its low byte.
struct TPixelBytes {
    // Laid out blue, green, red like the bitmap: 0x010203 becomes the bytes 1, 2, 3, with 3 as the
    // red.
    std::uint8_t Bytes[3];
    explicit constexpr TPixelBytes(TColor colour)
        : Bytes{std::uint8_t((colour >> 16) & 0xFF), std::uint8_t((colour >> 8) & 0xFF), std::uint8_t(colour & 0xFF)}
    {
    }
    bool Of(const std::uint8_t* pixel) const { return std::memcmp(pixel, Bytes, 3) == 0; }
};

bool IsBackground(const std::uint8_t* bgr)
{
    return TPixelBytes(ViewBackground).Of(bgr);
}

// The ground a view is painted over a second time, to tell the pixels that
// show nothing from black cells: no cell colour is read from it, since a
// pixel that shows a cell has that cell's colour over either ground.
constexpr TColor SecondGround = 0x010203;

// The legend's room: wider and taller than the frame and all it holds.
constexpr std::int32_t LegendRoomWidth = 720;
constexpr std::int32_t LegendRoomHeight = 160;

std::unique_ptr<TBitmap> LegendOver(std::uint8_t ground, const TProductModel& model, const TModelColours& colours)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(LegendRoomWidth, LegendRoomHeight);
    // Filling a row with one byte value gives equal blue, green and red, so 0 makes a black ground
    // and 255 a white one.
    for (std::int32_t y = 0; y < LegendRoomHeight; ++y)
        std::memset(bitmap->ScanLine(y), ground, std::size_t(LegendRoomWidth) * 3);
    bitmap->Modified();
    DrawViewLegend(*bitmap, &model, colours);
    return bitmap;
}

} // namespace

std::unique_ptr<TBitmap> NativeBitmap(const TProductModel& model, const TViewOverlays& overlays,
                                      const TScaleChoice& scale, const TExportCells& cells)
{
    // The caller's overlays are const, so the legend is switched off in a copy.
    TViewOverlays drawn = overlays;
    drawn.Legend = false;
    std::unique_ptr<TBitmap> whole = RenderView(&model, TViewSpec{}, drawn, std::nullopt, scale);
    // The count alone is not enough: columns 2, 3, 0, 1 of a four-column grid are as many as the
    // picture's but in another order, so they must go through the cut.
    const bool all = cells.FirstRow == 0 && cells.Rows == whole->Height() && cells.ColumnCount() == whole->Width() &&
                     std::is_sorted(cells.Columns.begin(), cells.Columns.end());
    if (all)
        return whole;
    auto cut = std::make_unique<TBitmap>();
    cut->SetPixelFormat(TPixelFormat::pf24bit);
    cut->SetSize(cells.ColumnCount(), cells.Rows);
    for (std::int32_t r = 0; r < cells.Rows; ++r) {
        // Rows are one unbroken run from FirstRow, while each column is looked up: with Columns
        // {2, 3, 0}, output pixel 0 is copied from byte 6 of the source row.
        const std::uint8_t* source = whole->ScanLine(cells.FirstRow + r);
        std::uint8_t* out = cut->ScanLine(r);
        for (std::int32_t c = 0; c < cells.ColumnCount(); ++c)
            std::memcpy(out + std::size_t(c) * 3, source + std::size_t(cells.Columns[std::size_t(c)]) * 3, 3);
    }
    cut->Modified();
    return cut;
}

TRgbaRows OpaqueRows(const TBitmap& bitmap)
{
    TRgbaRows rows;
    rows.Width = bitmap.Width();
    rows.Height = bitmap.Height();
    // The callback holds a reference, so the bitmap must outlive the rows; each call writes Width
    // * 4 bytes to `rgba`.
    rows.Row = [&bitmap](std::int32_t row, std::uint8_t* rgba) {
        const std::uint8_t* source = bitmap.ScanLine(row);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x)
            PutPixel(source + std::size_t(x) * 3, 255, rgba + std::size_t(x) * 4);
    };
    return rows;
}

// Renders the view twice, once with its overlays and once as bare cells over SecondGround, so that
// ViewRows can compare the two pixel by pixel. Both need the same spec, size and scale, or the
// comparison would set different places or colours against each other.
TDrawnView DrawView(const TProductModel& model, const TViewSpec& spec, TPictureSize size,
                    const TViewOverlays& overlays, const TScaleChoice& scale)
{
    TViewOverlays drawn = overlays;
    drawn.Legend = false;
    TDrawnView view;
    view.View = RenderView(&model, spec, drawn, size, scale);
    TMapping mapping;
    SetUpViewMapping(mapping, spec, size.Width, size.Height);
    view.Ground = std::make_unique<TBitmap>();
    view.Ground->SetPixelFormat(TPixelFormat::pf24bit);
    view.Ground->SetSize(size.Width, size.Height);
    const TModelColours colours(&model, scale);
    PaintProjected(model, colours.Cells(), mapping, *view.Ground, SecondGround);
    return view;
}

TRgbaRows ViewRows(const TDrawnView& drawn)
{
    TRgbaRows rows;
    rows.Width = drawn.View->Width();
    rows.Height = drawn.View->Height();
    // Reads both bitmaps through a reference to `drawn`, which must outlive the returned rows.
    rows.Row = [&drawn](std::int32_t row, std::uint8_t* rgba) {
        const TPixelBytes second(SecondGround);
        const std::uint8_t* source = drawn.View->ScanLine(row);
        const std::uint8_t* under = drawn.Ground->ScanLine(row);
        for (std::int32_t x = 0; x < drawn.View->Width(); ++x, source += 3, under += 3, rgba += 4) {
            // Background under both grounds, and nothing drawn over it.
            const bool nothing = IsBackground(source) && second.Of(under);
            // A cell coloured exactly like the background stays opaque, because the second picture
            // shows the cell's colour and not SecondGround. A line of another colour over empty
            // ground stays opaque, because the first picture no longer shows background there.
            PutPixel(source, nothing ? 0 : 255, rgba);
        }
    };
    return rows;
}

TRgbaPicture LegendPicture(const TProductModel& model, const TScaleChoice& scale)
{
    const TModelColours colours(&model, scale);
    // Drawn over black and over white: where the two differ, the legend
    // left the ground as it was; where they agree, it drew.
    const std::unique_ptr<TBitmap> black = LegendOver(0, model, colours);
    const std::unique_ptr<TBitmap> white = LegendOver(255, model, colours);
    // The bounds start inside out, so the first drawn pixel sets all four, and `right` stays -1 if
    // nothing was drawn.
    std::int32_t left = LegendRoomWidth, right = -1, top = LegendRoomHeight, bottom = -1;
    const auto drawn = [&](std::int32_t x, std::int32_t y) {
        return std::memcmp(black->ScanLine(y) + std::size_t(x) * 3, white->ScanLine(y) + std::size_t(x) * 3, 3) == 0;
    };
    for (std::int32_t y = 0; y < LegendRoomHeight; ++y)
        for (std::int32_t x = 0; x < LegendRoomWidth; ++x)
            if (drawn(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    TRgbaPicture legend;
    if (right < 0)
        return legend;
    // Both bounds are inclusive: left 10 and right 19 make a width of 10.
    legend.Width = right - left + 1;
    legend.Height = bottom - top + 1;
    legend.Pixels.resize(std::size_t(legend.Width) * legend.Height * 4);
    // Alpha is all or nothing: a pixel blended with its ground differs between the two pictures
    // and becomes transparent. Transparent pixels keep the bytes from the black picture.
    for (std::int32_t y = 0; y < legend.Height; ++y)
        for (std::int32_t x = 0; x < legend.Width; ++x)
            PutPixel(black->ScanLine(top + y) + std::size_t(left + x) * 3, drawn(left + x, top + y) ? 255 : 0,
                     legend.Pixels.data() + (std::size_t(y) * legend.Width + x) * 4);
    return legend;
}

} // namespace quorin
