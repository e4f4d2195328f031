// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Geometry.h"
#include "ProductTime.h"

#include <string>

namespace quorin {

class TBitmap;

// "2003-07-01 to 2003-07-31"; one day alone when the coverage starts and
// ends on the same day.
std::string DateStampText(const TTimeCoverage& time);

// Draws `text` in white on a dark box in the top-left corner of `frame`,
// readable over any colour of the scales and the boundaries; returns the
// box, clipped to the frame.
TRect DrawDateStamp(TBitmap& frame, const std::string& text);
// The box DrawDateStamp would draw on a frame of that size.
TRect DateStampBox(const std::string& text, std::int32_t frameWidth, std::int32_t frameHeight);

} // namespace quorin
