// SPDX-License-Identifier: GPL-3.0-or-later
#include "TitledLegend.h"

#include "Bitmap.h"
#include "Canvas.h"

#include <algorithm>
#include <cstring>

namespace quorin {

namespace {

// The grey of the legend's frame, as the colour scales draw it.
constexpr std::uint8_t FrameGrey = 32;
// Pixels left free on each side of the title, so the band is 8 wider and 8 higher than the text.
constexpr std::int32_t Padding = 4;

// The columns the legend's top row shows: the frame's top edge.
void TopEdge(const TRgbaPicture& legend, std::int32_t& left, std::int32_t& right)
{
    // The range is half open: if columns 10 to 89 of the top row have a nonzero alpha, left is 10
    // and right is 90.
    left = 0;
    right = legend.Width;
    while (left < right && legend.Pixels[std::size_t(left) * 4 + 3] == 0)
        ++left;
    while (right > left && legend.Pixels[std::size_t(right - 1) * 4 + 3] == 0)
        --right;
    // A top row that is transparent throughout gives no edge, so the full width is used.
    if (left == right) {
        left = 0;
        right = legend.Width;
    }
}

} // namespace

TRgbaPicture TitledLegend(const TRgbaPicture& legend, const std::string& title)
{
    // Returning here also keeps TopEdge from reading a row that an empty legend does not have.
    if (title.empty() || legend.Width <= 0 || legend.Height <= 0)
        return legend;
    // The text has to be measured before the band's size is known, so a bitmap of one pixel lends
    // its canvas first.
    TBitmap band;
    band.SetPixelFormat(TPixelFormat::pf24bit);
    band.SetSize(1, 1);
    const std::int32_t textWidth = band.Canvas().TextWidth(title);
    const std::int32_t textHeight = band.Canvas().TextHeight(title);
    std::int32_t left = 0, right = 0;
    TopEdge(legend, left, right);
    const std::int32_t bandWidth = std::max(right - left, textWidth + 2 * Padding);
    const std::int32_t bandHeight = textHeight + 2 * Padding;
    // A title wider than the legend widens the picture, the legend centred.
    const std::int32_t width = std::max(legend.Width, bandWidth);
    const std::int32_t legendLeft = (width - legend.Width) / 2;
    // Centres the band over the frame's edge, kept inside the picture. With a legend 100 wide, an
    // edge from 0 to 40 and a band of 68, the centred position would be -14 and becomes 0.
    const std::int32_t bandLeft = std::clamp(legendLeft + (left + right - bandWidth) / 2, 0, width - bandWidth);

    band.SetSize(bandWidth, bandHeight);
    TCanvas& canvas = band.Canvas();
    canvas.Brush.SetColor(RGBColour(FrameGrey, FrameGrey, FrameGrey));
    canvas.FillRect({0, 0, bandWidth, bandHeight});
    canvas.Font.Color = clWhite;
    canvas.TextOut((bandWidth - textWidth) / 2, Padding, title);

    TRgbaPicture titled;
    titled.Width = width;
    titled.Height = bandHeight + legend.Height;
    // Zero alpha everywhere leaves whatever neither the band nor the legend covers transparent.
    titled.Pixels.assign(std::size_t(titled.Width) * std::size_t(titled.Height) * 4, 0);
    for (std::int32_t y = 0; y < bandHeight; ++y) {
        // The bitmap keeps its bytes as blue, green, red, so the outer two are swapped.
        const std::uint8_t* bgr = band.ScanLine(y);
        std::uint8_t* out = titled.Pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(bandLeft)) * 4;
        for (std::int32_t x = 0; x < bandWidth; ++x, bgr += 3, out += 4) {
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            out[3] = 255;
        }
    }
    // Rows are copied with their alpha, so the legend's own transparent parts stay so.
    for (std::int32_t y = 0; y < legend.Height; ++y)
        std::memcpy(titled.Pixels.data() + (std::size_t(bandHeight + y) * std::size_t(width) + std::size_t(legendLeft)) * 4,
                    legend.Pixels.data() + std::size_t(y) * std::size_t(legend.Width) * 4, std::size_t(legend.Width) * 4);
    return titled;
}

} // namespace quorin
