// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorin {

// Hue in degrees, saturation and value from 0 to 1; R, G and B come out in
// the units of V. Sectors outside 0..5 (H above 360, or -60 or less) leave
// R, G and B as they were.
void HSVtoRGB(float& R, float& G, float& B, float H, float S, float V);

// R, G and B in any common unit; V comes out in that unit, S from 0 to 1,
// H in degrees from 0 up to but excluding 360.
void RGBtoHSV(float& H, float& S, float& V, float R, float G, float B);

} // namespace quorin
