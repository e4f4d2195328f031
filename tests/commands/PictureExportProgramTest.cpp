// SPDX-License-Identifier: GPL-3.0-or-later
// quorin --export OUT.tif --rgb and OUT.kmz as a program: what it refuses,
// what it writes, and what a failed write leaves.
#include "ProductFixture.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string Describe(const TProgramRun& run)
{
    return "status " + std::to_string(run.Status) + "\nstdout:\n" + run.Out + "stderr:\n" + run.Errors;
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string PictureUsage =
    "\nUsage: quorin --export OUT.tif --rgb|OUT.kmz [VIEW OPTIONS] [--region W,S,E,N] PRODUCT\n";

} // namespace

// A picture that makes no sense is refused with status 2 and the one line
// of the picture form's usage; a value export keeps its own options; what
// cannot be read fails with status 1. Nothing is left in the output's folder.
TEST(PictureExportProgram, RefusalsLeaveNothingBehind)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteProduct(product, FloatSmallGridSize);
    const std::string tif = out.File("picture.tif"), kmz = out.File("picture.kmz");
    struct Case { std::vector<std::string> arguments; int status; std::string errors; };
    const std::vector<Case> cases = {
        {{"--export", out.File("values.nc"), "--rgb", product}, 2,
         "quorin: --rgb writes a GeoTIFF picture (.tif, .tiff), not " + out.File("values.nc") + PictureUsage},
        {{"--export", out.File("values.csv"), "--rgb", "--region", "0,0,1,1", product}, 2,
         "quorin: --rgb writes a GeoTIFF picture (.tif, .tiff), not " + out.File("values.csv") + PictureUsage},
        {{"--export", out.File("picture.png"), "--rgb", product}, 2,
         "quorin: a picture export writes .tif, .tiff (with --rgb) or .kmz, not " + out.File("picture.png") +
             PictureUsage},
        {{"--export", kmz, "--projection", "globe", product}, 2,
         "quorin: a .kmz holds the product's own longitude and latitude grid: --projection, --centre, --span and "
         "--size are not for it" + PictureUsage},
        {{"--export", tif, "--rgb", "--projection", "mercator", "--region", "0,0,10,10", product}, 2,
         "quorin: --region cuts the product's own grid: --projection, --centre, --span and --size do not go with it" +
             PictureUsage},
        {{"--export", kmz, "--region", "10.01,0.01,10.02,0.02", product}, 2,
         "quorin: No cell's centre lies within the region" + PictureUsage},
        {{"--export", tif, "--rgb", "--range", "1,5", "--scale", "log", "--palette", products.File("none.cpt"),
          product},
         1, "Cannot read the colour table " + products.File("none.cpt")},
        // Without --rgb, a .tif holds the values, which take no view.
        {{"--export", tif, "--graticule", product}, 2, "quorin: --graticule is an option of --render\nUsage:\n"},
        {{"--export", kmz, products.File("missing.hdf")}, 1,
         "Could not open file " + products.File("missing.hdf") + "\nNo such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
        const TProgramRun run = RunProgram(c.arguments, scratch.Path().string());
        EXPECT_EQ(run.Status, c.status) << Describe(run);
        EXPECT_EQ(run.Errors.substr(0, c.errors.size()), c.errors) << Describe(run);
        EXPECT_TRUE(fs::is_empty(out.Path())) << Names(out.Path()).front();
    }
}

// Each form writes its one file and says nothing; the usage names both of
// --export's forms.
TEST(PictureExportProgram, WritesTheFileAndNothingElse)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteProduct(product, FloatSmallGridSize);
    struct Case { std::vector<std::string> arguments; std::string name; };
    const std::vector<Case> cases = {
        {{"--export", out.File("polar.tif"), "--rgb", "--projection", "polar-south", "--size", "200x150", "--graticule",
          product}, "polar.tif"},
        {{"--export", out.File("box.TIFF"), "--rgb", "--region", "170,-10,-170,10", product}, "box.TIFF"},
        {{"--export", out.File("globe.KMZ"), "--scale", "linear", "--range", "0,2", product}, "globe.KMZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(c.arguments, scratch.Path().string());
        EXPECT_EQ(run.Status, 0) << Describe(run);
        EXPECT_EQ(run.Errors, "");
        EXPECT_EQ(Names(out.Path()), std::vector<std::string>{c.name});
        fs::remove(out.File(c.name));
    }
    const TProgramRun help = RunProgram({"--help"}, scratch.Path().string());
    EXPECT_NE(help.Out.find("quorin --export OUT.tif|OUT.nc|OUT.csv [--region W,S,E,N] PRODUCT"), std::string::npos);
    EXPECT_NE(help.Out.find("quorin --export OUT.tif --rgb|OUT.kmz [VIEW OPTIONS]"), std::string::npos);
}

// A write cut off by a file size limit, as by a full disk, fails with its
// reason and leaves the earlier file as it was, no temporary beside it.
TEST(PictureExportProgram, AFailedWriteKeepsTheEarlierFile)
{
    TempDir products, out, scratch;
    const std::string product = products.File("nine.hdf");
    WriteProduct(product, FloatSmallGridSize);
    TProgramOptions limited;
    limited.FileSizeLimit = 16 << 10;
    for (const std::string name : {"picture.tif", "picture.kmz"}) {
        SCOPED_TRACE(name);
        const std::string path = out.File(name);
        std::ofstream(path) << "earlier";
        std::vector<std::string> arguments = {"--export", path, "--rgb", "--projection", "globe", product};
        if (name == "picture.kmz")
            arguments = {"--export", path, product};
        const TProgramRun run = RunProgram(arguments, scratch.Path().string(), limited);
        EXPECT_EQ(run.Status, 1) << Describe(run);
        EXPECT_EQ(run.Errors, "Cannot write " + path + "\nFile too large\n") << Describe(run);
        EXPECT_TRUE(ReadWhole(path) == "earlier");
        EXPECT_EQ(Names(out.Path()), std::vector<std::string>{name});
        fs::remove(path);
    }
}
