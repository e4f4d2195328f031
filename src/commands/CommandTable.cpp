// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandTable.h"

#include "AnimateCommand.h"
#include "CommandOptions.h"
#include "CompositeCommand.h"
#include "ExportCommand.h"
#include "InfoCommand.h"
#include "RenderCommand.h"
#include "SeriesCommand.h"

#include <array>
#include <vector>

namespace quorin {

namespace {

// The registration table: one row a command.
const std::array<const TCommand*, 7> Table = {
    &RenderCommandEntry,
    &InfoCommandEntry,
    &SeriesCommandEntry,
    &AnimateCommandEntry,
    &CompositeCommandEntry,
    &ExportCommandEntry,
    &PictureExportCommandEntry,
};

// Usage lines are indented to this column when the synopsis leaves room.
constexpr std::size_t DescriptionColumn = 35;

// "  quorin WORD SYNOPSIS" or "  --option ARGUMENT", then the description's
// lines in their column: on the same line as the head when it fits, else
// from the next.
std::string CommandUsage(const std::string& head, const char* description)
{
    std::string text;
    std::string line = "  " + head;
    bool first = true;
    for (const char* at = description; *at;) {
        const char* end = at;
        while (*end && *end != '\n')
            ++end;
        const std::string words(at, end);
        if (first && line.size() < DescriptionColumn) {
            line.resize(DescriptionColumn, ' ');
            text += line + words + "\n";
        } else {
            if (first)
                text += line + "\n";
            text += std::string(DescriptionColumn, ' ') + words + "\n";
        }
        first = false;
        at = *end ? end + 1 : end;
    }
    return text;
}

// The usage keeps within this many columns where it wraps text itself.
constexpr std::size_t UsageWidth = 79;

// The words of `text`, filled into lines in the description's column.
std::string Wrapped(const std::string& text)
{
    std::string lines, line;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find(' ', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(from, end - from);
        if (!line.empty() && DescriptionColumn + line.size() + 1 + word.size() > UsageWidth) {
            lines += std::string(DescriptionColumn, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        from = end + 1;
    }
    if (!line.empty())
        lines += std::string(DescriptionColumn, ' ') + line + "\n";
    return lines;
}

// "--render", "--render and --info", "--a, --b and --c": the commands of
// which `takes` holds.
template <class Takes> std::string WordsTaking(Takes takes)
{
    std::vector<const char*> words;
    for (const TCommand* command : Table)
        // A word of two forms is named once.
        if (takes(*command) && (words.empty() || std::string(words.back()) != command->Word))
            words.push_back(command->Word);
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + std::string(words[i]);
    return text;
}

bool SameTakers(const TCommandOption& a, const TCommandOption& b)
{
    for (const TCommand* command : Table)
        if (a.TakenBy(*command) != b.TakenBy(*command))
            return false;
    return true;
}

// The options' part of the usage: each run of options that the same
// commands take under a heading that names them.
std::string OptionsUsage()
{
    std::string text;
    const TCommandOption* previous = nullptr;
    for (const TCommandOption& option : CommandOptions()) {
        if (!option.Help)
            continue;
        if (!previous || option.Note || !SameTakers(option, *previous))
            text += "\nOptions of " +
                    WordsTaking([&](const TCommand& command) { return option.TakenBy(command); }) +
                    (option.Note ? option.Note : "") + ":\n";
        const std::string head = option.Argument ? std::string(option.Name) + " " + option.Argument : option.Name;
        text += CommandUsage(head, option.Help);
        if (option.Listed)
            text += Wrapped(option.Listed());
        previous = &option;
    }
    return text;
}

} // namespace

std::span<const TCommand* const> Commands()
{
    return Table;
}

const TCommand* CommandByWord(const std::string& word)
{
    for (const TCommand* command : Table)
        if (word == command->Word)
            return command;
    return nullptr;
}

const TCommand* CommandFor(const std::string& word, const std::vector<std::string>& arguments)
{
    if (word == ExportCommandEntry.Word && ExportsPicture(arguments))
        return &PictureExportCommandEntry;
    return CommandByWord(word);
}

std::string UsageText()
{
    std::string text = "Usage:\n";
    text += CommandUsage("quorin [PRODUCT]", "open the viewer, loading PRODUCT if given\n");
    for (const TCommand* command : Table)
        text += CommandUsage(std::string("quorin ") + command->Word + " " + command->Synopsis, command->Description);
    text += CommandUsage("quorin --help", "show this text\n");
    text += CommandUsage("quorin --version", "show the version\n");
    text += OptionsUsage();
    text += "\n"
            "PRODUCT is a Level-3 mapped product: a netCDF file (.nc), a raw L3m file, or\n"
            "either compressed as .bz2, which is decompressed once into a \".hdf4\" twin\n"
            "beside it.\n"
            "Exit status of ";
    text += WordsTaking([](const TCommand&) { return true; }) +
            ":\n0 on success, 1 on any failure, whose message goes to standard error,\n"
            "2 for arguments that make no sense. --series succeeds when it writes a row,\n"
            "--animate when it writes a frame.\n";
    return text;
}

} // namespace quorin
