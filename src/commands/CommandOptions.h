// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <span>
#include <string>
#include <vector>

namespace quorin {

struct TCommand;
struct TCommandLine;

// One option of the command line, declared once: the parser takes from it
// which commands accept the option and whether a value follows it, the
// usage text its synopsis and help. Adding an option adds a row to the
// table (CommandOptions.cpp) and the code that uses its value.
struct TCommandOption {
    const char* Name;     // "--variable"
    const char* Argument; // "NAME" as the usage shows it; null for a switch
    std::vector<const TCommand*> Takers; // the commands that accept it
    // The usage lines that say what it does, each ending in "\n"; null for
    // an option the takers' synopses name instead (--rgb).
    const char* Help;
    // Names listed under the help, wrapped ("equirectangular, mercator,
    // ..."); null for none. The list comes from where the names are kept, so
    // the usage cannot fall behind what the parser accepts.
    std::string (*Listed)();
    // The usage groups options by the commands that take them; a row with a
    // note opens a group of its own even when the same commands take the
    // option before it, the note following the commands in its heading.
    const char* Note;
    // The complaint when the value is missing, followed by Names() when
    // given; null for "NAME needs a value".
    const char* Missing;
    const char* (*Names)();
    // Takes the option's value (empty for a switch) into the line; false
    // with line.Error set when it makes no sense.
    bool (*Take)(const std::string& value, TCommandLine& line);

    bool TakenBy(const TCommand& command) const;
};

// Every option, in the order the usage lists them.
std::span<const TCommandOption> CommandOptions();

// The option of that name; null for any other word.
const TCommandOption* OptionByName(const std::string& name);

} // namespace quorin
