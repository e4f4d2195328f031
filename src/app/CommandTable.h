// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"

#include <span>
#include <string>

namespace quorin {

// Every headless command, in the order the usage lists them.
std::span<const TCommand* const> Commands();

// The command of that word; null for any other word.
const TCommand* CommandByWord(const std::string& word);

// The program's usage text, made from the table.
std::string UsageText();

} // namespace quorin
