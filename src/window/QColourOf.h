// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"

#include <QColor>

namespace quorin {

// A colour of the product's scales as Qt paints it, for the legend and the
// region's histogram, which draw the colours the map shows.
inline QColor QColourOf(const TColourEntry& entry) { return QColor(entry.Red, entry.Green, entry.Blue); }

} // namespace quorin
