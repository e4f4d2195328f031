// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"

#include <span>
#include <string>
#include <vector>

namespace quorin {

// Every headless command, in the order the usage lists them.
std::span<const TCommand* const> Commands();

// The command of that word; null for any other word.
const TCommand* CommandByWord(const std::string& word);

// The command a word and the arguments after it ask for: the first of the
// word's forms that the arguments call for (--export with --rgb or a .kmz
// output draws the picture; without, it writes the values); null for a
// word of no command.
const TCommand* CommandFor(const std::string& word, const std::vector<std::string>& arguments);

// The program's usage text, made from the table.
std::string UsageText();

} // namespace quorin
