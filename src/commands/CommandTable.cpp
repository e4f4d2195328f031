// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandTable.h"

#include "AnimateCommand.h"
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

// "  quorin WORD SYNOPSIS", then the description's lines in their column:
// on the same line as the synopsis when it fits, else from the next.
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

// "--render", "--render and --info", "--a, --b and --c": the commands that
// take an option group.
std::string WordsTaking(unsigned group)
{
    std::vector<const char*> words;
    for (const TCommand* command : Table)
        // A word of two forms is named once.
        if ((command->Options & group) && (words.empty() || std::string(words.back()) != command->Word))
            words.push_back(command->Word);
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + std::string(words[i]);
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
    text += "\nOptions of " + WordsTaking(ogVariable) + ":\n";
    text += "  --variable NAME                  show the variable NAME of a netCDF product\n"
            "                                   (default: chlor_a, else the first 2-D one)\n"
            "\n";
    text += "Options of " + WordsTaking(ogView) + " (without any, the product's own grid at 1:1):\n";
    text += "  --projection NAME                the view's projection, one of:\n"
            "                                   equirectangular, mercator, globe,\n"
            "                                   polar-north, polar-south, lambert,\n"
            "                                   van-der-grinten, azimuthal, gnomonic,\n"
            "                                   great-circle\n"
            "  --centre LON,LAT                 the view's centre in degrees (default 0,0)\n"
            "  --span DEGREES                   degrees of latitude across the view's\n"
            "                                   height (equirectangular, globe, polar,\n"
            "                                   azimuthal, gnomonic, great-circle)\n"
            "  --size WIDTHxHEIGHT              the picture's size (default 1920x1080;\n"
            "                                   1280x720 for --animate, whose .webm and\n"
            "                                   .mp4 sizes must be even)\n"
            "  --graticule                      draw meridians and parallels every 30\n"
            "                                   degrees, tropics and polar circles dotted\n"
            "  --range MIN,MAX                  colour values from MIN to MAX instead of\n"
            "                                   the product's own range\n"
            "  --scale log|linear               spread the colours logarithmically or\n"
            "                                   linearly over the range\n"
            "  --palette FILE.cpt               colour with a CPT colour table (RGB\n"
            "                                   z-slices, B/F/N lines) over its z range,\n"
            "                                   or stretched over --range\n";
    text += "\nOptions of " + WordsTaking(ogOverlay) + ":\n";
    text += "  --overlay FILE                   draw the lines of FILE (a GPX track, a\n"
            "                                   text line file, a shoreline or boundary\n"
            "                                   file) over the product; may be repeated\n";
    text += "\nOptions of " + WordsTaking(ogAnimate) + ":\n";
    text += "  --fps N                          frames per second, from 1 to 30 (default 10)\n";
    text += "\nOptions of " + WordsTaking(ogCompare) + ":\n";
    text += "  --compare OTHER                  also compare PRODUCT with OTHER cell by\n"
            "                                   cell, a finer grid first averaged onto\n"
            "                                   the coarser one\n"
            "  --operation OP                   difference (PRODUCT - OTHER), ratio,\n"
            "                                   log-ratio or percent (default: log-ratio\n"
            "                                   for a logarithmic variable, else difference)\n";
    text += "\nOptions of " + WordsTaking(ogComposite) + ":\n";
    text += "  --method NAME                    how each cell's valid values are reduced:\n"
            "                                   mean, geometric-mean (of the values above\n"
            "                                   zero only), min, max or count; the\n"
            "                                   variable count holds how many values each\n"
            "                                   cell's result comes from\n";
    // One block while the same commands take both groups.
    if (WordsTaking(ogRegion) != WordsTaking(ogCompare))
        text += "\nOptions of " + WordsTaking(ogRegion) + ":\n";
    text += "  --region WEST,SOUTH,EAST,NORTH   the cells whose centres lie in this box\n"
            "                                   (degrees, edges included; WEST above EAST\n"
            "                                   crosses the antimeridian; longitudes\n"
            "                                   -180..360 are taken modulo 360): --info\n"
            "                                   also describes them (counts, minimum,\n"
            "                                   maximum, mean, mean weighted by cell area,\n"
            "                                   geometric mean for a logarithmic variable,\n"
            "                                   median and the 5th, 25th, 75th and 95th\n"
            "                                   percentiles); --composite and --export\n"
            "                                   write only them, a box across the seam of\n"
            "                                   a global grid as one grid running on past\n"
            "                                   it\n"
            "\n"
            "PRODUCT is a Level-3 mapped product: a netCDF file (.nc), a raw L3m file, or\n"
            "either compressed as .bz2, which is decompressed once into a \".hdf4\" twin\n"
            "beside it.\n"
            "Exit status of ";
    text += WordsTaking(~0u) + ":\n0 on success, 1 on any failure, whose message goes to standard error,\n"
            "2 for arguments that make no sense. --series succeeds when it writes a row,\n"
            "--animate when it writes a frame.\n";
    return text;
}

} // namespace quorin
