// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"
#include "Colour.h"

#include <cmath>
#include <cstdint>

// What every colour scale shares: the hue ramp's colours and the legend's
// place at the bottom centre of the picture, so that the chlorophyll legend
// and those of other variables look alike.
namespace quorin::ScaleLook {

constexpr float HueAtLow = 350.0f;
constexpr float HueFall = 340.0f;
constexpr float RampSaturation = 0.8f;
constexpr float RampValue = 1.0f;

inline std::uint8_t ToByte(float unit)
{
    // 255 times a float is exact in double precision, so this rounds just as
    // the extended product would, without the slow extended rounding.
    return static_cast<std::uint8_t>(std::nearbyint(255 * static_cast<double>(unit)));
}

// The legend's geometry, relative to the bitmap's bottom edge.
constexpr int BarWidth = 500;
constexpr int BarTop = 105;
constexpr int BarBottom = 65;
constexpr int FrameBottom = 27;
constexpr int FrameTop = 113;
constexpr int FrameSide = 13;
constexpr int TickTop = 58;

// Draws the legend's dark frame and its bar, column i (0 .. BarWidth - 1)
// in the colour colourAt(i) gives (a TColourEntry); returns the bar's left
// edge, from which the ticks are placed.
template <class ColourAt>
int DrawLegendBar(TBitmap& bitmap, ColourAt colourAt)
{
    TCanvas& canvas = bitmap.Canvas();
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    canvas.Brush.SetColor(RGBColour(32, 32, 32));
    const int left = (w - BarWidth) / 2;
    canvas.FillRect({left - FrameSide, h - FrameTop, left + BarWidth + FrameSide, h - FrameBottom});
    for (int i = 0; i < BarWidth; ++i) {
        const auto& c = colourAt(i);
        canvas.Pen.Color = RGBColour(c.Red, c.Green, c.Blue);
        canvas.MoveTo(left + i, h - BarBottom);
        canvas.LineTo(left + i, h - BarTop);
    }
    return left;
}

} // namespace quorin::ScaleLook
