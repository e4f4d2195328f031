// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"

namespace quorin {

// quorin --animate OUT [VIEW OPTIONS] [--fps N] FOLDER|PRODUCT...: one frame
// a product of a sequence, each the view --render draws with its dates
// stamped in the top-left corner, as a GIF, WebM or MP4.
extern const TCommand AnimateCommandEntry;

} // namespace quorin
