// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductFixture.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Describe(const TProgramRun& run)
{
    return "status " + std::to_string(run.Status) + "\nstdout:\n" + run.Out + "stderr:\n" + run.Errors;
}

// The names in a folder, the program's captured output aside.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t LineCount(const std::string& path)
{
    std::ifstream in(path);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

// A raw 9 km float product whose northern 30 degrees hold values that do
// not repeat, the rest zeros.
void WriteNorthernNoise(const std::string& path)
{
    std::vector<std::uint8_t> cells;
    std::uint32_t state = 1;
    for (int i = 0; i < 360 * 4320; ++i) {
        state = state * 1664525u + 1013904223u;
        AppendBigEndianFloat(cells, float(state >> 8) / 65536.0f);
    }
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
}

// The lines of --info's output from `from` on that name the figures of
// the cells.
std::string Figures(const std::string& info, const std::string& from)
{
    std::istringstream in(info.substr(std::min(info.find(from), info.size())));
    std::string figures;
    for (std::string line; std::getline(in, line);)
        for (const char* name : {"Valid cells: ", "Minimum: ", "Maximum: "})
            if (line.rfind(name, 0) == 0)
                figures += line + "\n";
    return figures;
}

} // namespace

// The netCDF-4 file of a box across the antimeridian opens as a product of
// its own, on 170..190, and holds the cells --info --region counts there.
TEST(ExportProgram, QuorinOpensItsOwnNetCdfExport)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteNorthernNoise(product);
    const std::string nc = out.File("box.nc");
    const std::string box = "170,60,-170,80";
    const TProgramRun exported = RunProgram({"--export", nc, "--region", box, product}, scratch.Path().string());
    ASSERT_EQ(exported.Status, 0) << Describe(exported);
    const TProgramRun region = RunProgram({"--info", "--region", box, product}, scratch.Path().string());
    const TProgramRun reopened = RunProgram({"--info", nc}, scratch.Path().string());
    ASSERT_EQ(reopened.Status, 0) << Describe(reopened);
    EXPECT_NE(reopened.Out.find("Grid: 240 x 240 cells (columns x rows)\nExtent: north 80, south 60, west 170, east 190\n"),
              std::string::npos) << reopened.Out;
    const std::string figures = Figures(region.Out, "Region: ");
    EXPECT_EQ(std::count(figures.begin(), figures.end(), '\n'), 3) << region.Out;
    // --info prints six digits of the whole product's figures, nine of a region's.
    std::string six;
    std::istringstream in(figures);
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(": ");
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", std::strtod(line.c_str() + colon + 2, nullptr));
        six += line.substr(0, colon + 2) + number + "\n";
    }
    EXPECT_EQ(Figures(reopened.Out, "File: "), six);
}

// What makes no sense is refused with status 2 and one line of usage, what
// cannot be read or written with status 1 and its reason; either way
// nothing is left in the output's folder but what was there.
TEST(ExportProgram, RefusalsAndFailuresLeaveNothingBehind)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteProduct(product, FloatSmallGridSize);
    const std::string named = products.File("product.tif");
    WriteProduct(named, FloatSmallGridSize);
    const std::string missing = products.File("missing.hdf");
    const std::string tif = out.File("values.tif"), csv = out.File("values.csv");
    const std::string usage = "\nUsage: quorin --export OUT.tif|OUT.nc|OUT.csv [--region W,S,E,N] PRODUCT\n";
    struct Case { std::vector<std::string> arguments; int status; std::string errors; };
    const std::vector<Case> cases = {
        {{"--export", out.File("values.png"), product}, 2,
         "quorin: --export writes .tif, .tiff, .nc, .csv or .kmz, not " + out.File("values.png") + usage},
        {{"--export", out.File("values"), product}, 2,
         "quorin: --export writes .tif, .tiff, .nc, .csv or .kmz, not " + out.File("values") + usage},
        {{"--export", csv, product}, 2, "quorin: a .csv export needs --region WEST,SOUTH,EAST,NORTH" + usage},
        {{"--export", tif, "--region", "10.01,0.01,10.02,0.02", product}, 2,
         "quorin: No cell's centre lies within the region" + usage},
        {{"--export", csv, "--region", "10.01,0.01,10.02,0.02", product}, 2,
         "quorin: No cell's centre lies within the region" + usage},
        {{"--export", tif, "--region", "0,10,10,5", product}, 2, "quorin: --region takes WEST,SOUTH,EAST,NORTH"},
        {{"--export", tif}, 2, "quorin: --export takes OUT and PRODUCT\nUsage:\n"},
        {{"--export", tif, "--palette", "x.cpt", product}, 2, "quorin: --palette is an option of --render\n"},
        {{"--export", tif, missing}, 1, "Could not open file " + missing + "\nNo such file or directory\n"},
        {{"--export", out.File("none/values.tif"), product}, 1,
         "Cannot write " + out.File("none/values.tif") + "\nNo such file or directory\n"},
        {{"--export", named, named}, 1, "Cannot write " + named + "\nIt is the product " + named + " itself\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 2 ? c.arguments[1] + " " + c.arguments[2] : c.arguments.back());
        const TProgramRun run = RunProgram(c.arguments, scratch.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        EXPECT_EQ(run.Errors.substr(0, c.errors.size()), c.errors) << Describe(run);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(fs::is_empty(out.Path())) << Names(out.Path()).front();
    }
    EXPECT_EQ(fs::file_size(named), FloatSmallGridSize);
}

// A write cut off by a file size limit, as by a full disk, fails with its
// reason and leaves the file of an earlier export as it was, and no
// temporary beside it; no library is left holding a file it cannot close
// (HDF5 crashes on one as the program exits).
TEST(ExportProgram, AFailedWriteKeepsTheEarlierFile)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    // Values that do not repeat, so that the compressed file outgrows the
    // limit too.
    WriteNorthernNoise(product);
    TProgramOptions limited;
    limited.FileSizeLimit = 16 << 10;
    for (const std::string name : {"values.tif", "values.nc", "values.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = out.File(name);
        std::ofstream(path) << "earlier";
        const TProgramRun run =
            RunProgram({"--export", path, "--region", "-180,60,180,90", product}, scratch.Path().string(), limited);
        EXPECT_EQ(run.Status, 1) << Describe(run);
        EXPECT_EQ(run.Errors, "Cannot write " + path + "\nFile too large\n") << Describe(run);
        EXPECT_TRUE(ReadWhole(path) == "earlier");
        EXPECT_EQ(Names(out.Path()), std::vector<std::string>{name});
        fs::remove(path);
    }
}

// The 9 km grid whole as a GeoTIFF, a box across the antimeridian as
// netCDF-4, and a one-degree box as a CSV:
// a line for each of its 12 x 12 cells, each valid (zero).
TEST(ExportProgram, WritesTheFileAndNothingElse)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteProduct(product, FloatSmallGridSize);
    struct Case { std::vector<std::string> arguments; std::string name; std::size_t lines; };
    const std::vector<Case> cases = {
        {{"--export", out.File("values.TIF"), product}, "values.TIF", 0},
        {{"--export", out.File("values.nc"), "--region", "170,-10,-170,10", product}, "values.nc", 0},
        {{"--export", out.File("values.csv"), "--region", "0,0,1,1", product}, "values.csv", 1 + 12 * 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(c.arguments, scratch.Path().string());
        EXPECT_EQ(run.Status, 0) << Describe(run);
        EXPECT_EQ(run.Errors, "");
        EXPECT_EQ(Names(out.Path()), std::vector<std::string>{c.name});
        if (c.lines != 0) {
            EXPECT_EQ(LineCount(out.File(c.name)), c.lines);
        }
        fs::remove(out.File(c.name));
    }
}
