// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CptPalette.h"

#include <memory>

namespace quorin {

// The colours of a change: white at no change, blues deepening below it and
// reds deepening above, each side as bright as the other so that neither
// reads as the larger. Over -1 .. 1 (no change at 0) on a linear scale, or
// 0.1 .. 10 (no change at 1) for a ratio on a logarithmic one; a range
// stretches it, keeping no change in the middle of a symmetric range. Below
// and above the range the two end colours continue.
std::shared_ptr<const TCptPalette> DivergingPalette(bool logarithmic);

} // namespace quorin
