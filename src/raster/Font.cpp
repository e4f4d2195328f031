// SPDX-License-Identifier: GPL-3.0-or-later
#include "Font.h"

namespace quorin {

// Installed with the program's dependencies (fonts-dejavu-core).
const char* const TFont::DefaultName = "DejaVu Sans";

} // namespace quorin
