// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ScaleChoice.h"

namespace quorin {

// The colour scale a headless command was asked for, its palette file (if
// it names one) read. Raises EPaletteFile when the file cannot be read or
// is damaged: the command then ends with exit status 1.
TScaleChoice LoadScaleChoice(const TScaleChoice& asked);

} // namespace quorin
