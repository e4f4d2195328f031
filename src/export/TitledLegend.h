// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RgbaPicture.h"

#include <string>

namespace quorin {

// The legend with `title` above it, white on the grey of the legend's frame,
// on a band as wide as the frame's top edge (wider, centred, when the title
// needs it), so that the two read as one frame; transparent around them.
// The legend as it is for an empty title or an empty legend.
TRgbaPicture TitledLegend(const TRgbaPicture& legend, const std::string& title);

} // namespace quorin
