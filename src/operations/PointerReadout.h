// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>

namespace quorin {

class TBitmap;
class TColourScale;
class TDisplayScale;
class TProductModel;

// The concentration a hue of the colour scale stands for: a bisection of at
// most nine probes over the falling hue table, so within about 127 indices
// (1.7 % in concentration) of an exact match.
float HueToValue(const TColourScale& scale, float hue);
// The index of the table whose concentration HueToValue gives.
std::int32_t HueToIndex(const TColourScale& scale, float hue);

// Text of the position panel: the position with two blanks on each side.
std::string PositionText(float lat, float lon);

// Text of the concentration panel for the pixel at (x, y): empty over grey,
// white and black pixels (overlay, legend, no data, out of range) and
// outside the raster.
std::string ConcentrationText(const TBitmap& raster, const TColourScale& scale, std::int32_t x, std::int32_t y);

// The colours a product is shown in, for reading a colour back.
struct TReadoutScale {
    const TColourScale& Chlorophyll;
    const TDisplayScale& Display;
    // The product shown; null before the first: the chlorophyll scale.
    const TProductModel* Model = nullptr;
    // A scale of the person's own colours the product: its hue ramp is the
    // display scale's, whatever the variable; a colour table's colours do
    // not read back.
    bool Chosen = false;
    bool TableColours = false;
};

// Text of the colour panel for a colour: for chlorophyll the concentration
// text above; for other variables the variable's name, the value the colour
// stands for and the file's units ("  sst 25.3 degree_C"). Empty over grey,
// white and black.
std::string ColourValueText(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const TReadoutScale& scale);
// The same for the pixel at (x, y), empty outside the raster.
std::string ColourValueText(const TBitmap& raster, const TReadoutScale& scale, std::int32_t x, std::int32_t y);

} // namespace quorin
