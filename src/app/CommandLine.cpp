/*
 * Turns the argument list into a TCommandLine. The first word picks the mode; for --render and
 * --info the options are then taken out of the remaining words, and what is left must match the
 * number of positional arguments the command takes. A refusal is reported through Error, and Mode
 * may still be Window then, so a caller has to look at Error first.
 */
#include "CommandLine.h"

namespace quorin {

namespace {

// Takes the options out of the command's arguments and leaves the
// positional ones.
bool TakeOptions(std::vector<std::string>& rest, TCommandLine& line)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        if (word == "--variable") {
            if (i + 1 >= rest.size()) {
                line.Error = "--variable needs a variable name";
                return false;
            }
            // Steps over the value as well, so a name that itself starts with "--" is accepted;
            // when the option is repeated the last name wins.
            line.Read.Variable = rest[++i];
        } else if (word.size() > 2 && word.rfind("--", 0) == 0) {
            line.Error = "unknown option " + word;
            return false;
        } else {
            // Words with a single dash, and a bare "--", also end up here.
            positional.push_back(word);
        }
    }
    rest = std::move(positional);
    return true;
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCommandLine line;
    if (arguments.empty())
        return line;
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h") {
        line.Mode = TCommandLine::TMode::Help;
        return line;
    }
    if (command == "--version") {
        line.Mode = TCommandLine::TMode::Version;
        return line;
    }
    // Any other first word is the product itself, with Mode left at Window.
    if (command != "--render" && command != "--info") {
        line.Product = command;
        return line;
    }
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (!TakeOptions(rest, line))
        return line;
    if (command == "--render") {
        line.Mode = TCommandLine::TMode::Render;
        if (rest.size() != 2) {
            line.Error = "--render takes OUT.png and PRODUCT";
            return line;
        }
        line.Output = rest[0];
        line.Product = rest[1];
    } else {
        line.Mode = TCommandLine::TMode::Info;
        if (rest.size() != 1) {
            line.Error = "--info takes one PRODUCT";
            return line;
        }
        line.Product = rest[0];
    }
    return line;
}

} // namespace quorin
