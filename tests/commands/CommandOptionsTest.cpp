// SPDX-License-Identifier: GPL-3.0-or-later
// What the option table promises: the usage names every option under the
// commands that take it, the parser refuses it elsewhere naming one that
// does, and the projections are exactly the view presets.
#include "Command.h"
#include "CommandLine.h"
#include "CommandOptions.h"
#include "CommandTable.h"
#include "ViewPresets.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace quorin;

namespace {

std::vector<std::string> UsageLines()
{
    std::vector<std::string> lines;
    std::istringstream text(UsageText());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The command words a heading or a synopsis line names.
std::set<std::string> WordsIn(const std::string& line)
{
    std::set<std::string> words;
    std::string word;
    for (const char c : line + " ") {
        if (c == ' ' || c == ',' || c == ':' || c == '(' || c == ')' || c == '[' || c == ']' || c == '|') {
            if (word.rfind("--", 0) == 0)
                words.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::set<std::string> WordsTaking(const TCommandOption& option)
{
    std::set<std::string> words;
    for (const TCommand* command : Commands())
        if (option.TakenBy(*command))
            words.insert(command->Word);
    return words;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

} // namespace

// An option with help stands in a block headed by exactly the commands
// that take it; one without is named by each taker's synopsis.
TEST(CommandOptions, UsageNamesEveryOptionUnderTheCommandsThatTakeIt)
{
    const std::vector<std::string> lines = UsageLines();
    for (const TCommandOption& option : CommandOptions()) {
        SCOPED_TRACE(option.Name);
        if (!option.Help) {
            for (const TCommand* command : Commands())
                if (option.TakenBy(*command))
                    EXPECT_TRUE(WordsIn(command->Synopsis).contains(option.Name)) << command->Synopsis;
            continue;
        }
        const std::string head = std::string("  ") + option.Name + (option.Argument ? " " : "") +
                                 (option.Argument ? option.Argument : "") + " ";
        std::string heading;
        bool found = false;
        for (const std::string& line : lines) {
            if (StartsWith(line, "Options of "))
                heading = line.substr(0, line.find(" (")); // without the note
            found = found || StartsWith(line, head);
            if (found)
                break;
        }
        ASSERT_TRUE(found) << "no line starts with \"" << head << "\"";
        std::set<std::string> named = WordsIn(heading);
        EXPECT_EQ(named, WordsTaking(option)) << heading;
    }
}

// A command that does not take an option refuses it, naming commands that
// do; one that takes it goes past the option to its own checks.
TEST(CommandOptions, ParserRefusesAnOptionOnlyWhereNoRowAllowsIt)
{
    for (const TCommandOption& option : CommandOptions())
        for (const TCommand* command : Commands()) {
            // A .kmz output calls for the picture form of --export.
            std::vector<std::string> arguments = {command->Word, option.Name};
            if (CommandFor(command->Word, {option.Name}) != command)
                arguments.push_back("out.kmz");
            if (CommandFor(command->Word, {arguments.begin() + 1, arguments.end()}) != command)
                continue; // --rgb picks the picture form
            SCOPED_TRACE(std::string(command->Word) + " " + option.Name);
            const std::string error = ParseCommandLine(arguments).Error;
            const std::string refusal = std::string(option.Name) + " is an option of ";
            if (option.TakenBy(*command)) {
                EXPECT_FALSE(StartsWith(error, refusal)) << error;
                continue;
            }
            ASSERT_TRUE(StartsWith(error, refusal)) << error;
            const std::set<std::string> named = WordsIn(error.substr(refusal.size()));
            ASSERT_FALSE(named.empty());
            for (const std::string& word : named)
                EXPECT_TRUE(WordsTaking(option).contains(word)) << word;
        }
}

// The projections the usage lists and the parser takes are the view
// presets, each by its own name.
TEST(CommandOptions, EveryViewPresetIsAProjectionByItsName)
{
    const std::vector<std::string> lines = UsageLines();
    std::set<std::string> listed;
    bool inProjection = false;
    for (const std::string& line : lines) {
        if (StartsWith(line, "  --"))
            inProjection = StartsWith(line, "  --projection ");
        else if (inProjection) {
            std::istringstream words(line);
            for (std::string word; words >> word;)
                listed.insert(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
        }
    }
    std::set<std::string> names;
    for (const TPresetInfo& info : ViewPresets()) {
        SCOPED_TRACE(info.Name);
        names.insert(info.Name);
        const TCommandLine line = ParseCommandLine({"--render", "out.png", "--projection", info.Name, "p.nc"});
        EXPECT_EQ(line.Error, "");
        EXPECT_EQ(line.View.Spec.Preset, info.Preset);
    }
    EXPECT_EQ(listed, names);
}
