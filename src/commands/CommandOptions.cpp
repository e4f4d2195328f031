// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandOptions.h"

#include "AnimateCommand.h"
#include "CommandLine.h"
#include "CompositeCommand.h"
#include "ExportCommand.h"
#include "InfoCommand.h"
#include "RenderCommand.h"
#include "SeriesCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorin {

namespace {

// Returns false so that a Take function can record its complaint and give up in one statement.
// TakeOptions stops at the first false, so Error keeps the first complaint.
bool Fail(TCommandLine& line, const std::string& error)
{
    line.Error = error;
    return false;
}

// Splits at the first separator only: "1,2,3" is tried as "1" and "2,3". When the second half
// fails, first may already have been written, so callers pass locals and copy them into the
// command line after success.
bool ParsePair(const std::string& text, char separator, double& first, double& second)
{
    const auto at = text.find(separator);
    return at != std::string::npos && ParseNumber(text.substr(0, at), first) && ParseNumber(text.substr(at + 1), second);
}

// The name is stored unchecked, as no product is open yet. Given twice, the last one wins.
bool TakeVariable(const std::string& value, TCommandLine& line)
{
    line.Read.Variable = value;
    return true;
}

// One way to pick the band at a time: the other would be overridden
// without a word.
constexpr const char* BothBandOptions = "--wavelength and --band both pick the band: give one of them";

// Repeating --wavelength replaces the earlier value; only a mix with --band is refused, whichever
// of the two comes second.
bool TakeWavelength(const std::string& value, TCommandLine& line)
{
    double nm = 0;
    // isfinite is needed besides the sign test, because positive infinity and NaN would both pass
    // nm <= 0 as acceptable.
    if (!ParseNumber(value, nm) || !std::isfinite(nm) || nm <= 0)
        return Fail(line, "--wavelength takes a wavelength in nm above 0, not " + value);
    // TakeBand stores nothing below 1, so a band above 0 shows that --band has been taken.
    if (line.Read.Band.Band > 0)
        return Fail(line, BothBandOptions);
    line.Read.Band.Wavelength = nm;
    return true;
}

bool TakeBand(const std::string& value, TCommandLine& line)
{
    double band = 0;
    // The upper bound is tested before the cast below, since converting a double that does not fit
    // into int32_t is undefined. Comparing with floor turns away fractions such as 2.5.
    if (!ParseNumber(value, band) || band < 1 || band > std::numeric_limits<std::int32_t>::max() || band != std::floor(band))
        return Fail(line, "--band takes a band number from 1 on, not " + value);
    if (line.Read.Band.Wavelength)
        return Fail(line, BothBandOptions);
    line.Read.Band.Band = std::int32_t(band);
    return true;
}

// The preset is written straight into the view's Spec, where WarnOfUnusedViewOptions later reads
// it to see whether --span means anything for it.
bool TakeProjection(const std::string& value, TCommandLine& line)
{
    TRenderRequest& view = line.View;
    if (!PresetByName(value, view.Spec.Preset))
        return Fail(line, "unknown projection " + value + " (one of: " + PresetNames() + ")");
    // Equirectangular alone does not ask for a reprojection, but it must not cancel one either.
    // The old value is kept by the "or", so --size 800x400 --projection equirectangular stays
    // reprojected, in either order.
    view.Reprojected = view.Reprojected || view.Spec.Preset != TViewPreset::Equirectangular;
    return true;
}

// Longitude comes first: "100,45" is 100 degrees of longitude and 45 of latitude. Only the
// latitude has limits here; the longitude is stored as given, without being wrapped.
bool TakeCentre(const std::string& value, TCommandLine& line)
{
    double lon = 0, lat = 0;
    if (!ParsePair(value, ',', lon, lat) || lat < -90 || lat > 90)
        return Fail(line, "--centre takes LON,LAT in degrees, the latitude within -90..90");
    line.View.Spec.CentreLon = lon;
    line.View.Spec.CentreLat = lat;
    // A centre has a meaning only in a projected view, so giving one leaves the product's own 1:1
    // grid even without --projection.
    line.View.Reprojected = true;
    return true;
}

bool TakeSpan(const std::string& value, TCommandLine& line)
{
    double span = 0;
    // The lower limit also keeps LatSpan above 0, which WarnOfUnusedViewOptions takes as the sign
    // that --span was given.
    if (!ParseNumber(value, span) || span < 1 || span > 360)
        return Fail(line, "--span takes degrees from 1 to 360");
    line.View.Spec.LatSpan = span;
    line.View.Reprojected = true;
    return true;
}

// The largest view --render draws on a side: a 16K picture.
constexpr double LargestSide = 16384;

// Sets both sides or neither: nothing reaches the view until the whole text has been accepted.
// Rules that depend on the output, such as the even sides of some animations, are left to the
// command, as the output's name is not known here.
bool TakeSize(const std::string& value, TCommandLine& line)
{
    double a = 0, b = 0;
    const auto x = value.find('x');
    // The x must be a small letter. The limits come before the casts below, which are then exact:
    // a and b are whole and at most 16384, well within int32_t.
    if (x == std::string::npos || !ParseNumber(value.substr(0, x), a) || !ParseNumber(value.substr(x + 1), b) ||
        a < 1 || b < 1 || a > LargestSide || b > LargestSide || a != std::floor(a) || b != std::floor(b))
        return Fail(line, "--size takes WIDTHxHEIGHT in whole pixels, each from 1 to 16384");
    line.View.Width = std::int32_t(a);
    line.View.Height = std::int32_t(b);
    // Lets a command tell a size that was asked for from the view's default; --animate puts its
    // own 1280x720 in place of the latter.
    line.View.SizeGiven = true;
    line.View.Reprojected = true;
    return true;
}

// Takes no argument, so TakeOptions passes an empty string and leaves the next word alone. Unlike
// the centre, span and size, it does not set Reprojected.
bool TakeGraticule(const std::string&, TCommandLine& line)
{
    line.View.Graticule = true;
    return true;
}

bool TakeRange(const std::string& value, TCommandLine& line)
{
    double a = 0, b = 0;
    if (!ParsePair(value, ',', a, b))
        return Fail(line, "--range takes MIN,MAX");
    // The scale holds its range in single precision: beyond it a bound
    // would turn into infinity or 0 without a word.
    for (const double bound : {a, b})
        if (bound != 0 && (std::fabs(bound) > std::numeric_limits<float>::max() ||
                           std::fabs(bound) < std::numeric_limits<float>::min()))
            return Fail(line, "--range: MIN and MAX must be 0 or of a size from 1.2e-38 to 3.4e+38, "
                              "as single precision holds them, not " + value);
    // The order is checked on the floats, not the doubles: 1 and 1.00000001 are different doubles
    // but both round to 1.0f, which would leave a range of no width.
    const TScaleRange range{float(a), float(b)};
    // Passing false limits this check to the order of the bounds. Whether they suit a logarithmic
    // scale is judged in TakeOptions, when --scale is known too.
    if (const std::string problem = RangeProblem(range.Min, range.Max, false); !problem.empty())
        return Fail(line, "--range: " + problem);
    line.View.Scale.Range = range;
    return true;
}

// Storing false for "linear" is not the same as storing nothing: it overrides a product whose own
// scale is logarithmic, where an empty value would keep it.
bool TakeScale(const std::string& value, TCommandLine& line)
{
    bool logarithmic = false;
    if (!ScaleByWord(value, logarithmic))
        return Fail(line, "--scale takes log or linear, not " + value);
    line.View.Scale.Logarithmic = logarithmic;
    return true;
}

// Only the file's name is kept; the table is not read during parsing, and Scale.Palette is not
// set. Scale.Empty() ignores the name, so a palette given alone still counts as an empty choice
// until the table is loaded.
bool TakePalette(const std::string& value, TCommandLine& line)
{
    line.View.Scale.PaletteFile = value;
    return true;
}

// Adds to a list where most options overwrite, so repeated files are kept in the order given.
bool TakeOverlay(const std::string& value, TCommandLine& line)
{
    line.Overlays.push_back(value);
    return true;
}

bool TakeFramesPerSecond(const std::string& value, TCommandLine& line)
{
    double fps = 0;
    // The limits make the cast below exact, and the floor test refuses rates such as 12.5.
    if (!ParseNumber(value, fps) || fps < 1 || fps > 30 || fps != std::floor(fps))
        return Fail(line, "--fps takes a whole number of frames per second from 1 to 30");
    line.FramesPerSecond = int(fps);
    return true;
}

// TakeOptions takes an empty Compare for an option not given when it checks that --operation has a
// partner.
bool TakeCompare(const std::string& value, TCommandLine& line)
{
    line.Compare = value;
    return true;
}

// The check that --compare is there too waits until TakeOptions has seen all the options, so the
// two may come in either order.
bool TakeOperation(const std::string& value, TCommandLine& line)
{
    // A local takes the lookup's result, so an unknown name leaves line.Operation empty, which
    // stands for the variable's own comparison.
    TComparison operation{};
    if (!ComparisonByName(value, operation))
        return Fail(line, "unknown operation " + value + " (one of: " + ComparisonNames() + ")");
    line.Operation = operation;
    return true;
}

// Like TakeOperation, stores the method only once the name is known; without the option, Method
// stays empty and the choice is left to the command.
bool TakeMethod(const std::string& value, TCommandLine& line)
{
    TCompositeMethod method{};
    if (!CompositeMethodByName(value, method))
        return Fail(line, "unknown method " + value + " (one of: " + CompositeMethodNames() + ")");
    line.Method = method;
    return true;
}

// ParseRegion does all the checking, and the message here has to be kept in step with its limits.
// WEST above EAST is accepted: 170,-10,-170,10 is a box across the antimeridian.
bool TakeRegion(const std::string& value, TCommandLine& line)
{
    TGeoRegion region;
    if (!ParseRegion(value, region))
        return Fail(line, "--region takes WEST,SOUTH,EAST,NORTH in degrees, longitudes within -180..360, "
                          "latitudes within -90..90, SOUTH not above NORTH");
    line.Region = region;
    return true;
}

// Only records the flag. By the time this runs the command has been chosen, and TakeOptions has
// checked that it is PictureExport, the one taker of --rgb.
bool TakeRgb(const std::string&, TCommandLine& line)
{
    line.Rgb = true;
    return true;
}

// Short names for the rows below. Only addresses are taken, so it does not matter whether the
// entries in the other files have been initialised yet. Drawing and Table are built at run time,
// in this order: Drawing must come before Table, whose rows copy it.
const TCommand* const Render = &RenderCommandEntry;
const TCommand* const Info = &InfoCommandEntry;
const TCommand* const Series = &SeriesCommandEntry;
const TCommand* const Animate = &AnimateCommandEntry;
const TCommand* const Composite = &CompositeCommandEntry;
const TCommand* const ValueExport = &ExportCommandEntry;
const TCommand* const PictureExport = &PictureExportCommandEntry;

// The commands that draw a view of one product, and so take its options.
const std::vector<const TCommand*> Drawing = {Render, Animate, PictureExport};

// Name, argument, takers, help, listed names, note, missing, names, take.
const std::vector<TCommandOption> Table = {
    {"--variable", "NAME", {Render, Info, Series, Animate, Composite, ValueExport, PictureExport},
     "show the variable NAME of a netCDF product\n"
     "(default: chlor_a, else the first on the\n"
     "grid; --info lists them as Variables)\n",
     nullptr, nullptr, "--variable needs a variable name", nullptr, TakeVariable},
    {"--wavelength", "NM", {Render, Info, Series, Animate, Composite, ValueExport, PictureExport},
     "of a variable with bands on a wavelength\n"
     "axis (reflectances), show the band nearest\n"
     "NM (of two as near, the shorter; default:\n"
     "the band nearest 555 nm)\n",
     nullptr, nullptr, "--wavelength needs a wavelength in nm", nullptr, TakeWavelength},
    {"--band", "N", {Render, Info, Series, Animate, Composite, ValueExport, PictureExport},
     "show band N (from 1) of a variable with\n"
     "bands: the way to pick one of an axis\n"
     "without wavelengths (default there: 1)\n",
     nullptr, nullptr, "--band needs a band number", nullptr, TakeBand},
    {"--projection", "NAME", Drawing, "the view's projection, one of:\n", PresetNames,
     " (without any, the product's own grid at 1:1)", nullptr, nullptr, TakeProjection},
    {"--centre", "LON,LAT", Drawing, "the view's centre in degrees (default 0,0)\n", nullptr, nullptr, nullptr,
     nullptr, TakeCentre},
    {"--span", "DEGREES", Drawing,
     "degrees of latitude across the view's\n"
     "height (equirectangular, globe, polar,\n"
     "azimuthal, gnomonic, great-circle)\n",
     nullptr, nullptr, nullptr, nullptr, TakeSpan},
    {"--size", "WIDTHxHEIGHT", Drawing,
     "the picture's size (default 1920x1080;\n"
     "1280x720 for --animate, whose .webm and\n"
     ".mp4 sizes must be even)\n",
     nullptr, nullptr, nullptr, nullptr, TakeSize},
    {"--graticule", nullptr, Drawing,
     "draw meridians and parallels every 30\n"
     "degrees, tropics and polar circles dotted\n",
     nullptr, nullptr, nullptr, nullptr, TakeGraticule},
    {"--range", "MIN,MAX", Drawing,
     "colour values from MIN to MAX instead of\n"
     "the product's own range\n",
     nullptr, nullptr, nullptr, nullptr, TakeRange},
    {"--scale", "log|linear", Drawing,
     "spread the colours logarithmically or\n"
     "linearly over the range\n",
     nullptr, nullptr, nullptr, nullptr, TakeScale},
    {"--palette", "FILE.cpt", Drawing,
     "colour with a CPT colour table (RGB\n"
     "z-slices, B/F/N lines) over its z range,\n"
     "or stretched over --range\n",
     nullptr, nullptr, nullptr, nullptr, TakePalette},
    {"--overlay", "FILE", Drawing,
     "draw the lines of FILE (a GPX track, a\n"
     "text line file, a shoreline or boundary\n"
     "file) over the product; may be repeated\n",
     nullptr, "", "--overlay needs a line file", nullptr, TakeOverlay},
    {"--fps", "N", {Animate}, "frames per second, from 1 to 30 (default 10)\n", nullptr, nullptr,
     "--fps needs a number of frames per second", nullptr, TakeFramesPerSecond},
    {"--compare", "OTHER", {Render, Info},
     "also compare PRODUCT with OTHER cell by\n"
     "cell, a finer grid first averaged onto\n"
     "the coarser one\n",
     nullptr, nullptr, "--compare needs the product to compare with", nullptr, TakeCompare},
    {"--operation", "OP", {Render, Info},
     "difference (PRODUCT - OTHER), ratio,\n"
     "log-ratio or percent (default: log-ratio\n"
     "for a logarithmic variable, else difference)\n",
     nullptr, nullptr, "--operation needs one of: ", ComparisonNames, TakeOperation},
    {"--method", "NAME", {Composite},
     "how each cell's valid values are reduced:\n"
     "mean, geometric-mean (of the values above\n"
     "zero only), min, max or count; the\n"
     "variable count holds how many values each\n"
     "cell's result comes from\n",
     nullptr, nullptr, "--method needs one of: ", CompositeMethodNames, TakeMethod},
    {"--region", "WEST,SOUTH,EAST,NORTH", {Info, Composite, ValueExport, PictureExport},
     "the cells whose centres lie in this box\n"
     "(degrees, edges included; WEST above EAST\n"
     "crosses the antimeridian; longitudes\n"
     "-180..360 are taken modulo 360): --info\n"
     "also describes them (counts, minimum,\n"
     "maximum, mean, mean weighted by cell area,\n"
     "geometric mean for a logarithmic variable,\n"
     "median and the 5th, 25th, 75th and 95th\n"
     "percentiles); --composite and --export\n"
     "write only them, a box across the seam of\n"
     "a global grid as one grid running on past\n"
     "it\n",
     nullptr, nullptr, "--region needs WEST,SOUTH,EAST,NORTH", nullptr, TakeRegion},
    // --export's synopsis names --rgb: it picks the form of --export that
    // writes the picture (ExportsPicture).
    {"--rgb", nullptr, {PictureExport}, nullptr, nullptr, nullptr, nullptr, nullptr, TakeRgb},
};

} // namespace

// Compares addresses, not words, because one word may have two forms: --rgb belongs to
// PictureExport but not to ValueExport. The command must therefore be the registered entry itself;
// a copy of it would match no taker.
bool TCommandOption::TakenBy(const TCommand& command) const
{
    return std::find(Takers.begin(), Takers.end(), &command) != Takers.end();
}

// A view of Table, not a copy: it stays valid while the program runs, but must not be asked for by
// another file's static initialiser, which may run before Table is filled.
std::span<const TCommandOption> CommandOptions()
{
    return Table;
}

const TCommandOption* OptionByName(const std::string& name)
{
    // Names must match in full: "--ban" or "--band=3" finds nothing, and TakeOptions then reports
    // an unknown option.
    for (const TCommandOption& option : Table)
        if (name == option.Name)
            return &option;
    // Null is no error in itself: TakeOptions asks about each word it comes to, and takes one
    // without an option's form as positional. An option's value is skipped there, so it is not
    // looked up even if it looks like an option.
    return nullptr;
}

} // namespace quorin
