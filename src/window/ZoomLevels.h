// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quorin {

// A display scale as a fraction, so that pixel arithmetic stays exact at
// 1/3 as at 4: Num screen pixels show Den image pixels.
struct TZoom {
    std::int32_t Num = 1;
    std::int32_t Den = 1;

    double Factor() const { return double(Num) / Den; }
    bool IsActualPixels() const { return Num == Den; }
    // The image pixel under screen pixel `screen` (both counted from the
    // image's top left corner): the one whose area holds the screen pixel's
    // top left corner.
    std::int32_t ImagePixel(std::int32_t screen) const;
    // Screen pixels that `image` pixels take (the last partly covered one
    // counts).
    std::int32_t ScreenLength(std::int32_t image) const;
    // The screen position of an image position.
    double ScreenOf(double image) const { return image * Num / Den; }
    double ImageOf(double screen) const { return screen * Den / Num; }
    bool operator==(const TZoom&) const = default;
};

// The steps of Zoom In and Zoom Out: 1/16 to 16.
constexpr TZoom ZoomSteps[] = {{1, 16}, {1, 8}, {1, 6}, {1, 4}, {1, 3}, {1, 2}, {2, 3}, {1, 1},
                               {3, 2},  {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}, {16, 1}};

// The next step above or below `zoom` (which need not be a step itself);
// `zoom` itself at either end.
TZoom ZoomedIn(TZoom zoom);
TZoom ZoomedOut(TZoom zoom);
bool CanZoomIn(TZoom zoom);
bool CanZoomOut(TZoom zoom);

// The largest zoom at which an image of `width` x `height` fits into
// `areaWidth` x `areaHeight`, never below the smallest step.
TZoom FitZoom(std::int32_t width, std::int32_t height, std::int32_t areaWidth, std::int32_t areaHeight);

} // namespace quorin
