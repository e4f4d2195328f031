// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <iosfwd>
#include <string>

namespace quorin {

struct TCommandLine;

// A headless command of the program: its word, what it takes, and what runs
// it. Each command lives in a file of its own and is registered by one row
// of the table (CommandTable.cpp); the usage text and the checks of the
// arguments come from the table, the options it takes from the option table
// (CommandOptions.cpp).
struct TCommand {
    const char* Word;      // "--render"
    // What follows the word in the usage ("OUT.png [VIEW OPTIONS] PRODUCT")
    // and the lines that say what it does, each ending in "\n".
    const char* Synopsis;
    const char* Description;
    // The positional arguments: their names in order, and the complaint
    // when another number of them is given. A negative count -N takes N or
    // more, the last name standing for the rest.
    const char* const* Positional;
    int PositionalCount;
    const char* PositionalError;
    // Runs the parsed command: the exit status. Messages go to `errors`.
    int (*Run)(const TCommandLine& line, std::ostream& out, std::ostream& errors);
    // Whether the command draws text, and so needs the offscreen platform.
    bool Draws;
};

} // namespace quorin
