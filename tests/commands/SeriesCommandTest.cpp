// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "CommandTable.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "SeriesCommand.h"
#include "TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

struct Outcome {
    int status;
    std::string out, errors;
};

Outcome Series(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"--series"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const TCommandLine line = ParseCommandLine(words);
    EXPECT_EQ(line.Error, "");
    std::ostringstream out, errors;
    const int status = line.Command->Run(line, out, errors);
    return {status, out.str(), errors.str()};
}

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The 9 km grid's cell centres, from the row and the column.
std::string NineKmCentre(int row, int column)
{
    return Number(90 - (row + 0.5) / 12) + "," + Number(-180 + (column + 0.5) / 12);
}

constexpr const char* Header = "time_start,time_end,file,latitude,longitude,value\n";

// A 9 km float product whose first row starts with `firstRow`; every other
// cell is zero (the file's hole).
void WriteFloatProduct(const std::string& path, const std::vector<float>& firstRow)
{
    std::vector<std::uint8_t> cells;
    for (float v : firstRow)
        AppendBigEndianFloat(cells, v);
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
}

// 2 x 4 cells of chlor_a, one of them the fill value; over the globe, or
// over 0..20 E, 0..10 N.
const std::vector<double> NetCdfValues = {0.25, 1.5, -32767, 3, 4, 5.5, 6, 7.125};

void WriteNetCdf(const std::string& path, const std::string& start, const std::string& end, bool regional)
{
    nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, NetCdfValues, {nf::Number("_FillValue", NC_FLOAT, {-32767})}});
    if (regional) {
        file.Variables[1].Values = nf::Centres(2, 10, 0);
        file.Variables[2].Values = nf::Centres(4, 0, 20);
    }
    file.Globals = {nf::Text("time_coverage_start", start), nf::Text("time_coverage_end", end)};
    nf::Write(path, file);
}

// A folder of one variable in every format, and failures.
class SeriesFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFloatProduct(Raw, {0.5f, -32767.0f, 2.25f});
        const std::string plain = Dir.File("A2003002.L3m_DAY_CHL_chlor_a_9km");
        WriteFloatProduct(plain, {0.75f});
        ASSERT_EQ(std::system(("bzip2 -1 '" + plain + "'").c_str()), 0);
        WriteNetCdf(Global, "2003-01-03T00:00:00.000Z", "2003-01-03T23:59:59.000Z", false);
        WriteProduct(CutShort, 4000);
        WriteNetCdf(Regional, "2003-01-05T00:00:00Z", "2003-01-05T23:59:59Z", true);
        std::ofstream(Dir.File("damaged.nc"), std::ios::binary) << std::string("CDF\x01", 4) << std::string(100, 'x');
    }

    TempDir Dir;
    const std::string Raw = Dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
    const std::string Compressed = Dir.File("A2003002.L3m_DAY_CHL_chlor_a_9km.bz2");
    const std::string Global = Dir.File("global.nc");
    const std::string CutShort = Dir.File("A2003004.L3m_DAY_CHL_chlor_a_9km");
    const std::string Regional = Dir.File("regional.nc");
};

std::string Day(int day)
{
    char text[64];
    std::snprintf(text, sizeof text, "2003-01-%02dT00:00:00Z,2003-01-%02dT23:59:59Z,", day, day);
    return text;
}

} // namespace

// Each product's own cell: the 9 km grid's for the raw products, the
// netCDF grids' for theirs; edges go east and south.
TEST_F(SeriesFolder, ARowForEachProductWithTheValueOfItsCellAtThePoint)
{
    struct Case {
        std::string point;
        std::string raw, compressed, global, regional; // "LAT,LON,VALUE"; "" when outside
    };
    const std::vector<Case> cases = {
        {"-180,90", NineKmCentre(0, 0) + ",0.5", NineKmCentre(0, 0) + ",0.75", "45,-135,0.25", ""},
        // A fill cell in the raw product, the hole's zero in the .bz2.
        {"-179.9,89.95", NineKmCentre(0, 1) + ",", NineKmCentre(0, 1) + ",0", "45,-135,0.25", ""},
        {"-179.8,89.99", NineKmCentre(0, 2) + ",2.25", NineKmCentre(0, 2) + ",0", "45,-135,0.25", ""},
        // On edges of every grid: the cells east and south of the point; the
        // fill cell of the netCDF products.
        {"0,0", NineKmCentre(1080, 2160) + ",0", NineKmCentre(1080, 2160) + ",0", "-45,45,6", "2.5,2.5,4"},
        {"10,5", NineKmCentre(1020, 2280) + ",0", NineKmCentre(1020, 2280) + ",0", "45,45,", "2.5,12.5,6"},
        // The grids' own southern and eastern edges: their last row and column.
        {"20,0", NineKmCentre(1080, 2400) + ",0", NineKmCentre(1080, 2400) + ",0", "-45,45,6", "2.5,17.5,7.125"},
        {"180,-90", NineKmCentre(2159, 4319) + ",0", NineKmCentre(2159, 4319) + ",0", "-45,135,7.125", ""},
        {"-180,-90", NineKmCentre(2159, 0) + ",0", NineKmCentre(2159, 0) + ",0", "-45,-135,4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const Outcome o = Series({c.point, Dir.Path().string()});
        EXPECT_EQ(o.status, 0) << o.errors;
        const std::string expected = std::string(Header) + Day(1) + Raw + "," + c.raw + "\n" + Day(2) + Compressed +
                                     "," + c.compressed + "\n" + Day(3) + Global + "," + c.global + "\n" + Day(5) +
                                     Regional + "," + (c.regional.empty() ? ",," : c.regional) + "\n";
        EXPECT_EQ(o.out, expected);
        // The cut product and the damaged file are named with a reason, the
        // point outside the regional grid noted.
        EXPECT_NE(o.errors.find("A2003004.L3m_DAY_CHL_chlor_a_9km"), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.find("damaged.nc"), std::string::npos) << o.errors;
        EXPECT_EQ(o.errors.find(Regional + ": the point lies outside") != std::string::npos, c.regional.empty())
            << o.errors;
    }
    // Batch reads leave no twin beside the .bz2.
    EXPECT_FALSE(std::filesystem::exists(Dir.File("A2003002.L3m_DAY_CHL_chlor_a_9km.hdf4")));
}

TEST_F(SeriesFolder, ExitStatusOneWhenNoProductGivesARow)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    const std::string empty = Dir.File("empty");
    std::filesystem::create_directory(empty);
    const std::vector<Case> cases = {
        {{"0,0", CutShort, Dir.File("damaged.nc")}, 1, Header},
        {{"0,0", empty}, 1, Header},
        {{"0,0", Dir.File("no such file")}, 1, Header},
        // A point outside is still a row.
        {{"100,-50", Regional}, 0, std::string(Header) + Day(5) + Regional + ",,,\n"},
        {{"--variable", "sst", "0,0", Dir.Path().string()}, 1, Header},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Outcome o = Series(c.arguments);
        EXPECT_EQ(o.status, c.status) << o.errors;
        EXPECT_EQ(o.out, c.out);
        EXPECT_NE(o.errors, "");
    }
}

// The rule on hand-made grids: a regional one whose edges are whole
// numbers, and the 9 km grid, whose cell size is no binary fraction.
TEST(SeriesCell, EdgesBelongToTheCellEastAndSouthOfThem)
{
    const std::uint8_t cells[4] = {};
    TProductModel regional;
    regional.Rows = 2;
    regional.Columns = 4;
    regional.Extent = {10, 0, 0, 20};
    regional.Cells = cells;
    TProductModel nineKm = regional;
    nineKm.Rows = 2160;
    nineKm.Columns = 4320;
    nineKm.Extent = {};
    struct Case {
        const TProductModel* model;
        double lon, lat;
        int row, column; // -1: outside
    };
    const std::vector<Case> cases = {
        {&regional, 0, 10, 0, 0},     {&regional, 5, 5, 1, 1},      {&regional, 4.999, 5.001, 0, 0},
        {&regional, 20, 0, 1, 3},     {&regional, 20.001, 5, -1, -1}, {&regional, 10, -0.001, -1, -1},
        {&regional, -350, 5, 1, 2},   {&nineKm, -180, 90, 0, 0},    {&nineKm, 180, -90, 2159, 4319},
        {&nineKm, 10, 5, 1020, 2280}, {&nineKm, -0.1, -0.1, 1081, 2158}, {&nineKm, 179.99, 0, 1080, 4319},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lon) + "," + std::to_string(c.lat));
        std::int32_t row = -1, column = -1;
        const bool inside = SeriesCell(*c.model, c.lat, c.lon, row, column);
        EXPECT_EQ(inside, c.row >= 0);
        if (inside) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
}
