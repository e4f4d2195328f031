// SPDX-License-Identifier: GPL-3.0-or-later
#include "CptPalette.h"
#include "ProductError.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace quorin;

namespace {

// A colour in plain integers, with the comparison and the output operator that googletest needs to
// check it and to print it in a failure message.
struct Rgb {
    int red, green, blue;
};

Rgb AsRgb(const TColourEntry& e)
{
    return {e.Red, e.Green, e.Blue};
}

bool operator==(const Rgb& a, const Rgb& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Googletest picks this up when it prints a mismatch, so a failure reads 255/0/0 and not as a dump
// of bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << c.red << "/" << c.green << "/" << c.blue;
}

// An absent colour stays absent, so a table without a B, F or N line is told apart from one that
// sets black.
std::optional<Rgb> AsRgb(const std::optional<TColourEntry>& e)
{
    return e ? std::optional<Rgb>(AsRgb(*e)) : std::nullopt;
}

} // namespace

TEST(CptPalette, ReadsTheWaysATableIsWritten)
{
    struct Slice {
        float low;
        Rgb lowColour;
        float high;
        Rgb highColour;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Slice> slices;
        // Left out of a case, these are empty, and the test then demands that the parser set no
        // such colour.
        std::optional<Rgb> below, above, missing;
    };
    const Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255}, black{0, 0, 0}, grey{128, 128, 128};
    // The number of words decides how a slice is read: "0 0 1 255" has four, so each end is a z
    // and one grey level. Components may have decimals and are rounded, so 254.6 becomes 255.
    // Slices that touch, as at 10 in the first case, are kept as two.
    const std::vector<Case> cases = {
        {"r g b words", "0 255 0 0 10 0 0 255\n10 0 0 255 20 255 255 255\n", {{0, red, 10, blue}, {10, blue, 20, white}}},
        {"r/g/b words, comments, blank lines and CRLF",
         "# a table\r\n# COLOR_MODEL = RGB\r\n\r\n-5 255/0/0 5 0/0/255\r\n", {{-5, red, 5, blue}}},
        {"B, F and N lines in both forms",
         "0 0 0 0 1 255 255 255\nB 255 0 0\nF 0/0/255\nN 128\n", {{0, black, 1, white}}, red, blue, grey},
        {"a grey level for a colour", "0 0 1 255\n", {{0, black, 1, white}}},
        {"annotation flags and labels", "0 0 0 0 1 255 255 255 L ; low\n1 255 255 255 2 0 0 0 U\n",
         {{0, black, 1, white}, {1, white, 2, black}}},
        {"exponents, signs and decimals", "1e-2 0 0 0 +6e1 255 255 254.6\n", {{0.01f, black, 60, white}}},
        {"the model in lower case, as +RGB", "# COLOR_MODEL = +rgb\n0 0 0 0 1 0 0 0\n", {{0, black, 1, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCptPalette palette = ParseCptPalette(c.text, "t.cpt");
        // Stops the case here on a wrong count, because the loop below would index past the end of
        // the parsed slices.
        ASSERT_EQ(palette.Slices.size(), c.slices.size());
        for (std::size_t i = 0; i < c.slices.size(); ++i) {
            SCOPED_TRACE(i);
            // Allows a few units in the last place, since 1e-2 and 0.01f may take different ways
            // to a float.
            EXPECT_FLOAT_EQ(palette.Slices[i].Low, c.slices[i].low);
            EXPECT_FLOAT_EQ(palette.Slices[i].High, c.slices[i].high);
            EXPECT_EQ(AsRgb(palette.Slices[i].LowColour), c.slices[i].lowColour);
            EXPECT_EQ(AsRgb(palette.Slices[i].HighColour), c.slices[i].highColour);
        }
        EXPECT_EQ(AsRgb(palette.Below), c.below);
        EXPECT_EQ(AsRgb(palette.Above), c.above);
        EXPECT_EQ(AsRgb(palette.Missing), c.missing);
    }
}

TEST(CptPalette, ADamagedTableNamesItsLineAndWhatIsWrong)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message; // the start of the complaint
    };
    // One sound line to put before or after a bad one, so that the complaint must name the right
    // line and not simply the first.
    const std::string good = "0 0 0 0 1 255 255 255\n";
    const std::vector<Case> cases = {
        {"a colour name", good + "1 red 2 blue\n", "t.cpt:2: colour names such as 'red'"},
        {"a colour name among r g b", "0 0 0 0 1 255 white 255\n", "t.cpt:1: colour names such as 'white'"},
        {"an HSV colour", "# c\n0 0-1-1 1 240-1-1\n", "t.cpt:2: HSV colours such as '0-1-1'"},
        {"an HSV model", "# COLOR_MODEL = HSV\n" + good, "t.cpt:1: colour model HSV is not supported"},
        {"CMYK", "0 0/0/0/0 1 0/0/0/0\n", "t.cpt:1: '0/0/0/0' is not an r/g/b colour"},
        {"a component over 255", "0 0 0 256 1 0 0 0\n", "t.cpt:1: colour component 256 is not within 0..255"},
        {"a negative component", "0 0 -1 0 1 0 0 0\n", "t.cpt:1: colour component -1 is not within 0..255"},
        {"too few words", good + "1 0 0 0 2 0 0 0\n2 0 0 0 3 0 0\n", "t.cpt:3: a slice takes"},
        {"a z that is no number", "0 0 0 0 x1 0 0 0\n", "t.cpt:1: 'x1' is not a number"},
        {"z written with a trailing letter", "0 0 0 0 1q 0 0 0\n", "t.cpt:1: '1q' is not a number"},
        {"a z too small for single precision", "1e-300 0 0 0 1 0 0 0\n", "t.cpt:1: '1e-300' is beyond single precision"},
        {"a z too large for single precision", "0 0 0 0 1e39 0 0 0\n", "t.cpt:1: '1e39' is beyond single precision"},
        {"a slice without width", "1 0 0 0 1 0 0 0\n", "t.cpt:1: the slice's upper value 1 is not above its lower value 1"},
        {"a falling slice", "2 0 0 0 1 0 0 0\n", "t.cpt:1: the slice's upper value 1 is not above"},
        {"a gap between slices", good + "\n2 0 0 0 3 0 0 0\n", "t.cpt:3: the slice starts at 2 but the one before ends at 1"},
        {"slices out of order", "1 0 0 0 2 0 0 0\n0 0 0 0 1 0 0 0\n", "t.cpt:2: the slice starts at 0"},
        {"a B line with two colours", good + "B 0 0 0 1 1 1 1\n", "t.cpt:2: a B line takes one colour"},
        {"an F line with a name", good + "F black\n", "t.cpt:2: colour names such as 'black'"},
        {"no slice at all", "# only\nB 0 0 0\n", "t.cpt: holds no colour slice"},
        {"an empty file", "", "t.cpt: holds no colour slice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParseCptPalette(c.text, "t.cpt");
            // Reached when the parser accepts the table. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "no complaint";
        } catch (const EPaletteFile& error) {
            // Searching backwards from position 0 can match just at the start, so this checks a
            // prefix. The rest of the message may change freely.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

// Within a slice each channel moves in proportion to z and is rounded at the end. At 9.5 in the
// first slice the blue channel is 50 * 0.95 = 47.5, which gives 48. Beyond either end of the table
// the nearest end colour holds, as it has no B or F line.
TEST(CptPalette, ColoursBetweenTheSlicesEndsAreMixedLinearly)
{
    // The slices meet at 10 with different colours, 200/100/50 and 0/0/255, so the result at 10
    // shows which slice owns the shared end.
    const TCptPalette palette = ParseCptPalette("0 0 0 0 10 200 100 50\n10 0 0 255 20 0 0 255\n", "t.cpt");
    struct Case {
        float z;
        Rgb colour;
    };
    const Case cases[] = {
        {-5, {0, 0, 0}},    // below the table: its first colour
        {0, {0, 0, 0}},     {2, {40, 20, 10}}, {5, {100, 50, 25}},
        {9.5f, {190, 95, 48}},
        {10, {0, 0, 255}}, // a shared end is the low end of the slice above it
        {10.5f, {0, 0, 255}}, {20, {0, 0, 255}}, {99, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(AsRgb(palette.ColourAt(c.z)), c.colour);
    }
}

TEST(CptPalette, AFileThatCannotBeReadGivesTheSystemsReason)
{
    TempDir dir;
    const std::string missing = dir.File("none.cpt");
    try {
        ReadCptPalette(missing);
        ADD_FAILURE() << "read a file that does not exist";
    } catch (const EPaletteFile& error) {
        // The message names the file, and the system's own reason is fetched separately through
        // ReasonOf. Both parts are checked, since either could be lost without the other.
        EXPECT_EQ(std::string(error.what()), "Cannot read the colour table " + missing);
        EXPECT_EQ(ReasonOf(error), "No such file or directory");
    }
    try {
        // On Linux a folder can be opened for reading and the error comes with the first read, so
        // a reader that checks the opening alone would take it for an empty file.
        ReadCptPalette(dir.Path().string());
        ADD_FAILURE() << "read a folder";
    } catch (const EPaletteFile& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read the colour table " + dir.Path().string());
        EXPECT_EQ(ReasonOf(error), "Is a directory");
    }
    const std::string damaged = dir.File("damaged.cpt");
    std::ofstream(damaged) << "# fine\n0 0 0 0 1 0 0 0\n1 0 0 0 2 0 0\n";
    try {
        ReadCptPalette(damaged);
        ADD_FAILURE() << "read a damaged table";
    } catch (const EPaletteFile& error) {
        // Through a file, the complaint carries the full path where the direct parser calls above
        // give t.cpt.
        EXPECT_EQ(std::string(error.what()).rfind(damaged + ":3: ", 0), 0u) << error.what();
    }
}
