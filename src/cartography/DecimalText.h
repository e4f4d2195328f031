// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringView>

namespace quorin {

// Reads a decimal number such as " -12.5e3 " whose decimal separator is
// separator, into single precision. Spaces may surround it; digits must
// precede or follow the separator; no other character is allowed. False for
// anything else and for values beyond the range of a single.
bool TryDecimalToSingle(QStringView text, QStringView separator, float& value);

} // namespace quorin
