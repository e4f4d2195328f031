// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quorin {

class TBitmap;
class TColourScale;

// The concentration a hue of the colour scale stands for: a bisection of at
// most nine probes over the falling hue table, so within about 127 indices
// (1.7 % in concentration) of an exact match.
float HueToValue(const TColourScale& scale, float hue);

// Text of the position panel: the position with two blanks on each side.
std::string PositionText(float lat, float lon);

// Text of the concentration panel for the pixel at (x, y): empty over grey,
// white and black pixels (overlay, legend, no data, out of range) and
// outside the raster.
std::string ConcentrationText(const TBitmap& raster, const TColourScale& scale, std::int32_t x, std::int32_t y);

} // namespace quorin
