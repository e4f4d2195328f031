// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZoomLevels.h"

#include <cstdint>
#include <iterator>

namespace quorin {

namespace {

// a/b < c/d for positive denominators, exactly.
bool Less(TZoom a, TZoom b)
{
    // Multiplied in 64 bits, since the product of two 32-bit values can overflow 32.
    return std::int64_t(a.Num) * b.Den < std::int64_t(b.Num) * a.Den;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Division in C++ truncates towards zero, so a negative inexact quotient is lowered by one: -1
    // / 3 gives 0, then -1.
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

std::int32_t TZoom::ImagePixel(std::int32_t screen) const
{
    return std::int32_t(FloorDiv(std::int64_t(screen) * Den, Num));
}

std::int32_t TZoom::ScreenLength(std::int32_t image) const
{
    // Rounds up for lengths from zero: 10 image pixels at 1/3 give (10 + 2) / 3 = 4.
    return std::int32_t((std::int64_t(image) * Num + Den - 1) / Den);
}

TZoom ZoomedIn(TZoom zoom)
{
    // Relies on ZoomSteps rising: the first larger step is the nearest.
    for (const TZoom step : ZoomSteps)
        if (Less(zoom, step))
            return step;
    return zoom;
}

TZoom ZoomedOut(TZoom zoom)
{
    for (auto it = std::end(ZoomSteps); it != std::begin(ZoomSteps);) {
        --it;
        if (Less(*it, zoom))
            return *it;
    }
    return zoom;
}

bool CanZoomIn(TZoom zoom) { return Less(zoom, std::end(ZoomSteps)[-1]); }

bool CanZoomOut(TZoom zoom) { return Less(ZoomSteps[0], zoom); }

TZoom FitZoom(std::int32_t width, std::int32_t height, std::int32_t areaWidth, std::int32_t areaHeight)
{
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return {1, 1};
    const TZoom across{areaWidth, width}, down{areaHeight, height};
    // The tighter direction decides: 1000 x 500 in 500 x 400 compares 500/1000 with 400/500 and
    // keeps 500/1000, unreduced.
    TZoom fit = Less(across, down) ? across : down;
    if (Less(fit, ZoomSteps[0]))
        fit = ZoomSteps[0];
    return fit;
}

} // namespace quorin
