// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LineDataStream.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace quorin {

// The text of a stream as lines: a byte-order mark selects UTF-8 or UTF-16,
// other text is taken in the system's 8-bit encoding; lines end at CR LF, LF
// or CR, and a break at the very end adds no empty line.
std::vector<QString> TextFileLines(TLineDataStream& stream);

// Without spaces and control characters at either end.
QStringView TrimBlanks(QStringView text);

} // namespace quorin
