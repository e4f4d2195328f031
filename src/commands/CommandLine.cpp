// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Command.h"
#include "CommandOptions.h"
#include "CommandTable.h"

#include <algorithm>
#include <cstdlib>

namespace quorin {

bool ParseRegion(const std::string& text, TGeoRegion& region)
{
    double bounds[4] = {};
    std::size_t from = 0;
    for (int k = 0; k < 4; ++k) {
        const std::size_t comma = k < 3 ? text.find(',', from) : text.size();
        if (comma == std::string::npos || !ParseNumber(text.substr(from, comma - from), bounds[k]))
            return false;
        from = comma + 1;
    }
    const auto longitude = [](double lon) { return lon >= -180 && lon <= 360; };
    const auto latitude = [](double lat) { return lat >= -90 && lat <= 90; };
    if (!longitude(bounds[0]) || !longitude(bounds[2]) || !latitude(bounds[1]) || !latitude(bounds[3]) ||
        bounds[1] > bounds[3])
        return false;
    region = {bounds[0], bounds[1], bounds[2], bounds[3]};
    return true;
}

namespace {

// "--render", or "--render or --info": the commands that take an option.
// An option of more than two words is named for the first alone: the view
// and overlay options for the one command that draws a single view
// (--animate and --export take them too, as the usage says), the region for
// the one that describes it; a list of every command that draws or reads a
// region would grow with each new one.
std::string CommandsTaking(const TCommandOption& option)
{
    std::vector<std::string> words;
    for (const TCommand* command : Commands())
        // A word of two forms is named once.
        if (option.TakenBy(*command) && std::find(words.begin(), words.end(), command->Word) == words.end())
            words.push_back(command->Word);
    if (words.size() > 2)
        words.resize(1);
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " or ") + word;
    return text;
}

std::string MissingValue(const TCommandOption& option)
{
    if (!option.Missing)
        return std::string(option.Name) + " needs a value";
    return std::string(option.Missing) + (option.Names ? option.Names() : "");
}

// Takes the options out of the command's arguments and leaves the
// positional ones.
bool TakeOptions(std::vector<std::string>& rest, TCommandLine& line, const TCommand& command)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        const TCommandOption* option = OptionByName(word);
        if (!option) {
            if (word.size() > 2 && word.rfind("--", 0) == 0) {
                line.Error = "unknown option " + word;
                return false;
            }
            positional.push_back(word);
            continue;
        }
        if (!option->TakenBy(command)) {
            line.Error = word + " is an option of " + CommandsTaking(*option);
            return false;
        }
        std::string value;
        if (option->Argument) {
            if (i + 1 >= rest.size()) {
                line.Error = MissingValue(*option);
                return false;
            }
            value = rest[++i];
        }
        if (!option->Take(value, line))
            return false;
    }
    rest = std::move(positional);
    // Checked once every option is in: --scale may come after --range.
    if (const TScaleChoice& scale = line.View.Scale; scale.Range && scale.Logarithmic.value_or(false)) {
        if (const std::string problem = RangeProblem(scale.Range->Min, scale.Range->Max, true); !problem.empty()) {
            line.Error = "--range with --scale log: " + problem;
            return false;
        }
    }
    if (line.Operation && line.Compare.empty()) {
        line.Error = "--operation needs --compare OTHER";
        return false;
    }
    return true;
}

// A span for a view that takes none (its scale is the projection's own) is
// said to be ignored rather than refused: the rest of the view still makes
// sense, and the picture is drawn.
void WarnOfUnusedViewOptions(TCommandLine& line)
{
    const TPresetInfo& preset = PresetInfo(line.View.Spec.Preset);
    const bool spanGiven = line.View.Spec.LatSpan > 0; // only --span sets it
    if (spanGiven && preset.LatSpan <= 0)
        line.Warnings.push_back(std::string("--span has no effect in the ") + preset.Title + " view");
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    if (arguments.empty())
        return line;
    const std::string& word = arguments.front();
    if (word == "--help" || word == "-h") {
        line.Mode = TCommandLine::TMode::Help;
        return line;
    }
    if (word == "--version") {
        line.Mode = TCommandLine::TMode::Version;
        return line;
    }
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    const TCommand* command = CommandFor(word, rest);
    if (!command) {
        // The window takes a product, never an option it does not know.
        if (word.size() > 1 && word[0] == '-') {
            line.Error = "unknown option " + word;
            return line;
        }
        line.Product = word;
        return line;
    }
    line.Mode = TCommandLine::TMode::Command;
    line.Command = command;
    if (!TakeOptions(rest, line, *command))
        return line;
    WarnOfUnusedViewOptions(line);
    // A negative count asks for at least that many (a list of products).
    const int count = command->PositionalCount;
    if (count >= 0 ? int(rest.size()) != count : int(rest.size()) < -count) {
        line.Error = command->PositionalError;
        return line;
    }
    line.Positional = rest;
    // The named places every command shares: an output first, the product last.
    if (!rest.empty()) {
        if (std::abs(count) > 1 && std::string(command->Positional[0]).rfind("OUT", 0) == 0)
            line.Output = rest.front();
        line.Product = rest.back();
    }
    return line;
}

} // namespace quorin
