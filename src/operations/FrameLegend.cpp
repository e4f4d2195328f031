// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameLegend.h"

#include "Bitmap.h"
#include "KmzDescription.h"
#include "PictureDrawing.h"
#include "ScaleLook.h"
#include "TitledLegend.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quorin {

namespace {

// How far a legend in a corner keeps from the frame's edges: as far as the
// bottom-centre legend keeps from the bottom edge.
constexpr std::int32_t CornerMargin = ScaleLook::FrameBottom;
// The legend's pixels are tested for the map beneath them on a grid this
// many pixels apart: fine enough to tell a corner off the disc from one that
// grazes it, without projecting every pixel of a frame.
constexpr std::int32_t SampleStep = 4;

bool Overlaps(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The samples of `box` where the view may show the map.
std::int64_t MapPixelsUnder(const TMapping& mapping, const TRect& box)
{
    std::int64_t count = 0;
    float lon = 0, lat = 0;
    for (std::int32_t y = box.Top; y < box.Bottom; y += SampleStep)
        for (std::int32_t x = box.Left; x < box.Right; x += SampleStep)
            if (mapping.PixelToGeo(x, y, lon, lat) && WithinWorldOnce(mapping, x, y))
                ++count;
    return count;
}

} // namespace

TRgbaPicture FrameLegendPicture(const TProductModel& model, const TScaleChoice& scale)
{
    return TitledLegend(LegendPicture(model, scale), LegendTitle(model));
}

TRect FrameLegendPlace(const TMapping& mapping, TPictureSize frame, TPictureSize legend, const TRect& keepClear)
{
    const std::int32_t bottom = frame.Height - ScaleLook::FrameBottom;
    const std::int32_t top = bottom - legend.Height;
    const std::int32_t centre = (frame.Width - legend.Width) / 2;
    const std::int32_t west = CornerMargin, east = frame.Width - CornerMargin - legend.Width;
    // The bottom centre first: it wins every tie, so that a view the map
    // fills keeps the legend where the viewer always draws it. Then the
    // bottom corners, then the top ones.
    const std::array<TRect, 5> places{
        TRect{centre, top, centre + legend.Width, bottom},
        TRect{west, top, west + legend.Width, bottom},
        TRect{east, top, east + legend.Width, bottom},
        TRect{east, CornerMargin, east + legend.Width, CornerMargin + legend.Height},
        TRect{west, CornerMargin, west + legend.Width, CornerMargin + legend.Height},
    };
    TRect best = places[0];
    std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
    for (const TRect& box : places) {
        const bool fits = box.Left >= 0 && box.Top >= 0 && box.Right <= frame.Width && box.Bottom <= frame.Height;
        if (!fits || Overlaps(box, keepClear))
            continue;
        const std::int64_t covered = MapPixelsUnder(mapping, box);
        if (covered < fewest) {
            fewest = covered;
            best = box;
        }
    }
    return best;
}

void DrawPicture(TBitmap& frame, const TRgbaPicture& picture, const TRect& place)
{
    // A pixel is either drawn or left clear: no blending.
    for (std::int32_t y = 0; y < picture.Height; ++y) {
        const std::int32_t row = place.Top + y;
        if (row < 0 || row >= frame.Height())
            continue;
        std::uint8_t* out = frame.ScanLine(row);
        for (std::int32_t x = 0; x < picture.Width; ++x) {
            const std::int32_t column = place.Left + x;
            const std::uint8_t* rgba = picture.Pixels.data() + (std::size_t(y) * std::size_t(picture.Width) + x) * 4;
            if (column < 0 || column >= frame.Width() || rgba[3] == 0)
                continue;
            std::uint8_t* bgr = out + std::size_t(column) * 3;
            bgr[0] = rgba[2];
            bgr[1] = rgba[1];
            bgr[2] = rgba[0];
        }
    }
    frame.Modified();
}

} // namespace quorin
