// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Command.h"
#include "CommandTable.h"

#include <cmath>
#include <cstdlib>
#include <limits>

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


bool ParsePair(const std::string& text, char separator, double& first, double& second)
{
    const auto at = text.find(separator);
    return at != std::string::npos && ParseNumber(text.substr(0, at), first) && ParseNumber(text.substr(at + 1), second);
}

// "--render", or "--render or --info": the commands that take an option
// group. The view and overlay options are named for the one command that
// draws a single view (--animate takes them too, as the usage says), and
// the region for the one that describes it (--composite and --export take
// it too): a list of every command that draws or reads a region would grow
// with each new one.
std::string CommandsTaking(unsigned group)
{
    std::string words;
    for (const TCommand* command : Commands())
        if ((command->Options & group) && !((group & (ogView | ogOverlay | ogRegion)) && !words.empty()))
            words += (words.empty() ? "" : " or ") + std::string(command->Word);
    return words;
}

// The largest view --render draws on a side: a 16K picture.
constexpr double LargestSide = 16384;

// One view option and its value; false with the error set when it makes no
// sense.
bool TakeViewOption(const std::string& option, const std::string& value, TRenderRequest& view, std::string& error)
{
    double a = 0, b = 0;
    if (option == "--projection") {
        if (!PresetByName(value, view.Spec.Preset)) {
            error = "unknown projection " + value + " (one of: " + PresetNames() + ")";
            return false;
        }
        view.Reprojected = view.Reprojected || view.Spec.Preset != TViewPreset::Equirectangular;
    } else if (option == "--centre") {
        if (!ParsePair(value, ',', a, b) || b < -90 || b > 90) {
            error = "--centre takes LON,LAT in degrees, the latitude within -90..90";
            return false;
        }
        view.Spec.CentreLon = a;
        view.Spec.CentreLat = b;
        view.Reprojected = true;
    } else if (option == "--span") {
        if (!ParseNumber(value, a) || a < 1 || a > 360) {
            error = "--span takes degrees from 1 to 360";
            return false;
        }
        view.Spec.LatSpan = a;
        view.Reprojected = true;
    } else if (option == "--range") {
        if (!ParsePair(value, ',', a, b)) {
            error = "--range takes MIN,MAX";
            return false;
        }
        // The scale holds its range in single precision: beyond it a bound
        // would turn into infinity or 0 without a word.
        for (const double bound : {a, b})
            if (bound != 0 && (std::fabs(bound) > std::numeric_limits<float>::max() ||
                               std::fabs(bound) < std::numeric_limits<float>::min())) {
                error = std::string("--range: MIN and MAX must be 0 or of a size from 1.2e-38 to 3.4e+38, "
                        "as single precision holds them, not ") + value;
                return false;
            }
        const TScaleRange range{float(a), float(b)};
        if (const std::string problem = RangeProblem(range.Min, range.Max, false); !problem.empty()) {
            error = "--range: " + problem;
            return false;
        }
        view.Scale.Range = range;
    } else if (option == "--scale") {
        bool logarithmic = false;
        if (!ScaleByWord(value, logarithmic)) {
            error = "--scale takes log or linear, not " + value;
            return false;
        }
        view.Scale.Logarithmic = logarithmic;
    } else if (option == "--palette") {
        view.Scale.PaletteFile = value;
    } else {
        const auto x = value.find('x');
        if (x == std::string::npos || !ParseNumber(value.substr(0, x), a) || !ParseNumber(value.substr(x + 1), b) ||
            a < 1 || b < 1 || a > LargestSide || b > LargestSide || a != std::floor(a) || b != std::floor(b)) {
            error = "--size takes WIDTHxHEIGHT in whole pixels, each from 1 to 16384";
            return false;
        }
        view.Width = std::int32_t(a);
        view.Height = std::int32_t(b);
        view.SizeGiven = true;
        view.Reprojected = true;
    }
    return true;
}

bool IsViewOption(const std::string& word)
{
    return word == "--projection" || word == "--centre" || word == "--span" || word == "--size" || word == "--range" ||
           word == "--scale" || word == "--palette";
}

// The option group a word belongs to; 0 for no shared option.
unsigned GroupOf(const std::string& word)
{
    if (word == "--variable")
        return ogVariable;
    if (IsViewOption(word) || word == "--graticule")
        return ogView;
    if (word == "--overlay")
        return ogOverlay;
    if (word == "--compare" || word == "--operation")
        return ogCompare;
    if (word == "--fps")
        return ogAnimate;
    if (word == "--region")
        return ogRegion;
    if (word == "--method")
        return ogComposite;
    if (word == "--rgb")
        return ogPicture;
    return 0;
}

// Takes the value after an option; false with the error set when there is none.
bool TakeValue(const std::vector<std::string>& rest, std::size_t& i, std::string& value, std::string& error,
               const std::string& missing)
{
    if (i + 1 >= rest.size()) {
        error = missing;
        return false;
    }
    value = rest[++i];
    return true;
}

// Takes the options out of the command's arguments and leaves the
// positional ones.
bool TakeOptions(std::vector<std::string>& rest, TCommandLine& line, const TCommand& command)
{
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        const unsigned group = GroupOf(word);
        if (group != 0 && !(command.Options & group)) {
            line.Error = word + " is an option of " + CommandsTaking(group);
            return false;
        }
        std::string value;
        if (word == "--variable") {
            if (!TakeValue(rest, i, value, line.Error, "--variable needs a variable name"))
                return false;
            line.Read.Variable = value;
        } else if (word == "--overlay") {
            if (!TakeValue(rest, i, value, line.Error, "--overlay needs a line file"))
                return false;
            line.Overlays.push_back(value);
        } else if (word == "--compare") {
            if (!TakeValue(rest, i, value, line.Error, "--compare needs the product to compare with"))
                return false;
            line.Compare = value;
        } else if (word == "--operation") {
            if (!TakeValue(rest, i, value, line.Error, "--operation needs one of: " + std::string(ComparisonNames())))
                return false;
            TComparison operation{};
            if (!ComparisonByName(value, operation)) {
                line.Error = "unknown operation " + value + " (one of: " + ComparisonNames() + ")";
                return false;
            }
            line.Operation = operation;
        } else if (word == "--fps") {
            double fps = 0;
            if (!TakeValue(rest, i, value, line.Error, "--fps needs a number of frames per second"))
                return false;
            if (!ParseNumber(value, fps) || fps < 1 || fps > 30 || fps != std::floor(fps)) {
                line.Error = "--fps takes a whole number of frames per second from 1 to 30";
                return false;
            }
            line.FramesPerSecond = int(fps);
        } else if (word == "--region") {
            if (!TakeValue(rest, i, value, line.Error, "--region needs WEST,SOUTH,EAST,NORTH"))
                return false;
            TGeoRegion region;
            if (!ParseRegion(value, region)) {
                line.Error = "--region takes WEST,SOUTH,EAST,NORTH in degrees, longitudes within -180..360, "
                             "latitudes within -90..90, SOUTH not above NORTH";
                return false;
            }
            line.Region = region;
        } else if (word == "--method") {
            if (!TakeValue(rest, i, value, line.Error, "--method needs one of: " + std::string(CompositeMethodNames())))
                return false;
            TCompositeMethod method{};
            if (!CompositeMethodByName(value, method)) {
                line.Error = "unknown method " + value + " (one of: " + CompositeMethodNames() + ")";
                return false;
            }
            line.Method = method;
        } else if (word == "--graticule") {
            line.View.Graticule = true;
        } else if (word == "--rgb") {
            line.Rgb = true;
        } else if (IsViewOption(word)) {
            if (!TakeValue(rest, i, value, line.Error, word + " needs a value") ||
                !TakeViewOption(word, value, line.View, line.Error))
                return false;
        } else if (word.size() > 2 && word.rfind("--", 0) == 0) {
            line.Error = "unknown option " + word;
            return false;
        } else {
            positional.push_back(word);
        }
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
