// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Geometry.h"
#include "RgbaPicture.h"
#include "RenderView.h"
#include "ScaleChoice.h"

namespace quorin {

class TBitmap;
class TMapping;
class TProductModel;

// The legend of an animation's frame: the colour scale's legend titled with
// the variable and its units, as the window's legend reads, since a frame
// leaves the window with nothing else to say what its colours stand for.
TRgbaPicture FrameLegendPicture(const TProductModel& model, const TScaleChoice& scale);

// Where a legend of `width` x `height` pixels goes on `frame`: at the bottom
// centre, where every picture of the viewer has its legend, unless a corner
// covers fewer pixels of the map (on a globe, the corners off the disc),
// never over `keepClear` (the date stamp). `mapping` is the frame's
// own: the pixels it gives no place on Earth show no map.
TRect FrameLegendPlace(const TMapping& mapping, TPictureSize frame, TPictureSize legend, const TRect& keepClear);

// Draws the pixels `picture` shows onto `frame` with its top-left corner
// at `place`'s; those it leaves clear keep what is beneath.
void DrawPicture(TBitmap& frame, const TRgbaPicture& picture, const TRect& place);

} // namespace quorin
