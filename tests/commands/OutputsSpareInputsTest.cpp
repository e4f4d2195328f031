// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"
#include "CommandLine.h"
#include "NetCdfFixture.h"
#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// Runs commands inside the test process, through ParseCommandLine and the command's Run, and
// checks what becomes of files that are both input and output. Each case builds a folder and gives
// back the command's words and the input at risk, and the loop compares that input's bytes before
// and after the run. The last test holds the opposite case, an earlier composite that may be
// replaced. Outcome carries the exit status and the error text; the standard output is dropped.
struct Outcome {
    int status;
    std::string errors;
};

// A parse error returns 2 and the parser's message without running anything, so a case with
// mistyped words cannot pass for the refusal, which is status 1.
Outcome RunCommand(const std::vector<std::string>& words)
{
    const TCommandLine line = ParseCommandLine(words);
    if (!line.Error.empty())
        return {2, line.Error};
    std::ostringstream out, errors;
    return {line.Command->Run(line, out, errors), errors.str()};
}

// Reads through the stream buffer, which skips no white space, so the comparison covers every
// byte.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A small dated netCDF product: a sequence takes it by its attributes,
// whatever its name.
void WriteDated(const std::string& path, const std::string& day)
{
    // The lambda lets the dates be added to the grid before nf::Write gets it. The eight cells are
    // seven values and one fill.
    nf::Write(path, [&] {
        nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, {0.05, 0.3, 1, 3, 10, 0.02, -32767, 30},
                                        {nf::Number("_FillValue", NC_FLOAT, {-32767})}});
        file.Globals = {nf::Text("time_coverage_start", day + "T00:00:00Z"),
                        nf::Text("time_coverage_end", day + "T23:59:59Z")};
        return file;
    }());
}

} // namespace

// No output takes the place of a file the command reads, under any name:
// a product of the sequence, the palette, a product of the folder a
// composite is made from. The command fails before writing anything, and
// the input keeps its bytes.
TEST(OutputsSpareInputs, ACommandRefusesToWriteOverWhatItReads)
{
    // setUp is a function because the paths are known only once the case's own TempDir exists.
    struct Case {
        const char* name;
        // Sets the folder up; gives the command's words and the input that
        // must stay as it was.
        std::function<std::pair<std::vector<std::string>, std::string>(const fs::path&)> setUp;
    };
    const std::string palette = "0.01 255 0 0 1 255 0 0\n1 0 0 255 100 0 0 255\n";
    // Leaves a palette and one product in the folder and returns the palette's path. The temporary
    // stream closes at the end of its statement, so the palette is complete on disk before a
    // command reads it.
    const auto withPalette = [&](const fs::path& d) {
        std::ofstream((d / "pal.cpt").string()) << palette;
        WriteDated((d / "a.nc").string(), "2003-01-01");
        return (d / "pal.cpt").string();
    };
    // The link's own name carries the extension the command asks for, while its absolute target is
    // the input. Comparing the two paths as text would find no match.
    const auto linked = [](const fs::path& d, const std::string& name, const std::string& target) {
        fs::create_symlink(target, d / name);
        return (d / name).string();
    };
    const std::vector<Case> cases = {
        {"--animate over a product through a link",
         [&](const fs::path& d) {
             WriteDated((d / "a.nc").string(), "2003-01-01");
             WriteDated((d / "b.nc").string(), "2003-01-02");
             const std::string out = linked(d, "out.gif", (d / "b.nc").string());
             return std::pair{std::vector<std::string>{"--animate", out, (d / "a.nc").string(), (d / "b.nc").string()},
                              (d / "b.nc").string()};
         }},
        {"--animate over a product of the folder named like the output",
         [&](const fs::path& d) {
             fs::create_directory(d / "season");
             WriteDated((d / "season" / "a.nc").string(), "2003-01-01");
             // A netCDF product in spite of its name, so the folder's scan takes it as a frame and
             // the output path is an input without any link.
             WriteDated((d / "season" / "out.mp4").string(), "2003-01-02");
             return std::pair{std::vector<std::string>{"--animate", (d / "season" / "out.mp4").string(),
                                                       (d / "season").string()},
                              (d / "season" / "out.mp4").string()};
         }},
        {"--animate over the palette",
         [&](const fs::path& d) {
             const std::string pal = withPalette(d);
             WriteDated((d / "b.nc").string(), "2003-01-02");
             const std::string out = linked(d, "out.gif", pal);
             return std::pair{std::vector<std::string>{"--animate", out, "--palette", pal, (d / "a.nc").string(),
                                                       (d / "b.nc").string()},
                              pal};
         }},
        {"--render over the palette",
         [&](const fs::path& d) {
             // Here --render gets the palette's own path as its output, with no link between.
             const std::string pal = withPalette(d);
             return std::pair{std::vector<std::string>{"--render", pal, "--palette", pal, (d / "a.nc").string()}, pal};
         }},
        {"--export --rgb over the palette",
         [&](const fs::path& d) {
             const std::string pal = withPalette(d);
             const std::string out = linked(d, "out.tif", pal);
             return std::pair{
                 std::vector<std::string>{"--export", out, "--rgb", "--palette", pal, (d / "a.nc").string()}, pal};
         }},
        {"--export .kmz over the palette",
         [&](const fs::path& d) {
             const std::string pal = withPalette(d);
             const std::string out = linked(d, "out.kmz", pal);
             return std::pair{std::vector<std::string>{"--export", out, "--palette", pal, (d / "a.nc").string()}, pal};
         }},
        {"--composite over a product of its folder",
         [&](const fs::path& d) {
             fs::create_directory(d / "season");
             WriteDated((d / "season" / "a.nc").string(), "2003-01-01");
             WriteDated((d / "season" / "b.nc").string(), "2003-01-02");
             return std::pair{std::vector<std::string>{"--composite", (d / "season" / "b.nc").string(), "--method",
                                                       "mean", (d / "season").string()},
                              (d / "season" / "b.nc").string()};
         }},
        {"--composite over a product of its folder through a link",
         [&](const fs::path& d) {
             fs::create_directory(d / "season");
             WriteDated((d / "season" / "a.nc").string(), "2003-01-01");
             WriteDated((d / "season" / "b.nc").string(), "2003-01-02");
             // The link lies in the folder itself, so a scan meets b.nc twice, once under the
             // output's name.
             const std::string out = linked(d / "season", "out.nc", (d / "season" / "b.nc").string());
             return std::pair{
                 std::vector<std::string>{"--composite", out, "--method", "mean", (d / "season").string()},
                 (d / "season" / "b.nc").string()};
         }},
        {"--composite over a product of its folder through a link from elsewhere",
         [&](const fs::path& d) {
             fs::create_directory(d / "season");
             WriteDated((d / "season" / "a.nc").string(), "2003-01-01");
             WriteDated((d / "season" / "b.nc").string(), "2003-01-02");
             // Here a scan of the folder never meets the output's name; only following the link
             // shows that it leads to b.nc.
             const std::string out = linked(d, "out.nc", (d / "season" / "b.nc").string());
             return std::pair{
                 std::vector<std::string>{"--composite", out, "--method", "mean", (d / "season").string()},
                 (d / "season" / "b.nc").string()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto [words, input] = c.setUp(dir.Path());
        // The bytes are taken after setUp has written the files and before the command runs.
        const std::string before = Bytes(input);
        const Outcome outcome = RunCommand(words);
        EXPECT_EQ(outcome.status, 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find("Cannot write"), std::string::npos) << outcome.errors;
        EXPECT_EQ(Bytes(input), before);
        // symlink_status does not follow links, so an input replaced by a link to equal bytes
        // would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(input)));
    }
}

// A composite made again from the folder it lies in replaces the earlier
// one, which is no product of the folder's own.
TEST(OutputsSpareInputs, AnEarlierCompositeInItsFolderIsReplaced)
{
    TempDir dir;
    const fs::path season = dir.Path() / "season";
    fs::create_directory(season);
    WriteDated((season / "a.nc").string(), "2003-01-01");
    WriteDated((season / "b.nc").string(), "2003-01-02");
    const std::string out = (season / "mean.nc").string();
    // The first run creates mean.nc; the second finds it in the folder it scans and must neither
    // count it as a product nor refuse to replace it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome outcome = RunCommand({"--composite", out, "--method", "mean", season.string()});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
    }
    EXPECT_TRUE(fs::is_regular_file(out));
}
