// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// A finite decimal number, nothing before or after it (no blanks, no
// hexadecimal), as every number on the command line is read.
bool ParseNumber(const std::string& text, double& value);

} // namespace quorin
