// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScale.h"
#include "Command.h"
#include "CommandLine.h"
#include "CubeFixture.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "TempDir.h"

#include <netcdf.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <sstream>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// What a run leaves to check: the exit status, and what was written to the output and error
// streams, kept apart so that a test can look for a message in the right one.
struct Outcome {
    int status;
    std::string out, errors;
};

// As the program runs a command: arguments that make no sense give 2.
Outcome Quorin(const std::vector<std::string>& words)
{
    // The words begin with the command itself, such as --composite, with no program name before
    // it. A parse error ends the run here with status 2 and its text in errors, so the command's
    // Run isn't reached.
    const TCommandLine line = ParseCommandLine(words);
    if (!line.Error.empty())
        return {2, "", line.Error};
    std::ostringstream out, errors;
    // Run takes the streams as arguments, which lets the tests run commands in this process and
    // read their messages as strings.
    const int status = line.Command->Run(line, out, errors);
    return {status, out.str(), errors.str()};
}

// 180 degrees over 2160 rows and 360 over 4320 columns both give 12 cells to a degree; RowOf and
// ColumnOf rely on that 12.
constexpr int Rows = 2160, Columns = 4320;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Three 9 km products whose cells all differ, each missing in its own
// pattern of cells, with zeros and negatives among the raw floats.
float RawValue(int r, int c)
{
    // The remainder runs from 0 to 996, so the values run from -1.00 to 8.96. Row 0, column 1
    // gives 0.01 * 29 - 1 = -0.71, while row 0, column 0 is missing, as it is in the other two
    // products.
    return (r * 7 + c * 3) % 11 == 0 ? NaN : 0.01f * float((r * 13 + c * 29) % 997) - 1.0f;
}
std::uint16_t IndexOf(int r, int c)
{
    // The sum stays within 1000 to 60999, which fits 16 bits. Row 0, column 1 gives 1031.
    return (r * 5 + c) % 13 == 0 ? MissingIndex : std::uint16_t(1000 + (r * 97 + c * 31) % 60000);
}
float IndexValue(int r, int c)
{
    const std::uint16_t index = IndexOf(r, c);
    // The program's own ChlorophyllIndexValue turns the index into a value, so a composite test
    // checks the reduction, not the scale itself.
    return index == MissingIndex ? NaN : ChlorophyllIndexValue(index);
}
float NetCdfValue(int r, int c)
{
    // Values run from 0.5 to 10.5, all above zero; row 0, column 1 gives 0.5 + 0.7 = 1.2.
    return (r + c) % 5 == 0 ? NaN : 0.5f + float((r * 3 + c * 7) % 101) / 10;
}

// What a composite must hold at a cell, computed apart from the program.
struct Expected {
    // NaN where no product has a usable value; the file must then hold its fill value.
    double value;
    // How many products went into the value, which for the geometric mean leaves out zeros and
    // negatives.
    int count;
};

// Gathers what all the methods need in one pass over the three values, then picks by name. Sums
// are kept in double, so rounding here stays far below the tolerance ExpectCells allows.
Expected Reduce(const std::string& method, int r, int c)
{
    const float values[3] = {RawValue(r, c), IndexValue(r, c), NetCdfValue(r, c)};
    // The infinities give way to the first valid value. With none they aren't returned, because
    // the test for no valid value comes before low and high are used.
    double sum = 0, logSum = 0, low = INFINITY, high = -INFINITY;
    int valid = 0, positive = 0;
    for (float v : values) {
        if (std::isnan(v))
            continue;
        ++valid;
        sum += v;
        low = std::min(low, double(v));
        high = std::max(high, double(v));
        if (v > 0) {
            ++positive;
            logSum += std::log(double(v));
        }
    }
    // A logarithm needs a value above zero, so the count is of positive values, not of valid ones.
    // At row 0, column 1 the raw -0.71 counts for the mean but not here. Values 2 and 8 would give
    // exp((ln 2 + ln 8) / 2) = 4.
    if (method == "geometric-mean")
        return {positive ? std::exp(logSum / positive) : NAN, positive};
    // This stands before the test for no valid value because an empty cell has a count of 0, not
    // NaN.
    if (method == "count")
        return {double(valid), valid};
    if (valid == 0)
        return {NAN, 0};
    // Whatever is neither mean nor min is taken as max, so a misspelt method in a test would be
    // compared with the maximum.
    return {method == "mean" ? sum / valid : method == "min" ? low : high, valid};
}

// A composite read back with the library.
struct Grid {
    std::size_t rows = 0, columns = 0;
    std::vector<float> values; // empty without the variable
    std::vector<unsigned short> counts;
    std::vector<double> lat, lon;
    // Stays 0 when the file lacks the variable, as values then stays empty.
    float fill = 0;
    // Reads a text attribute from the file, which must still be open. An empty variable name means
    // the attributes of the file as a whole; a missing attribute gives "(none)", which a
    // comparison then shows in its failure message.
    std::string text(const std::string& variable, const std::string& name) const
    {
        int varid = NC_GLOBAL;
        if (!variable.empty())
            nc_inq_varid(nc, variable.c_str(), &varid);
        std::size_t length = 0;
        if (nc_inq_attlen(nc, varid, name.c_str(), &length) != NC_NOERR)
            return "(none)";
        // netCDF gives the length without a terminating zero, so the string is sized first and
        // filled in place.
        std::string t(length, '\0');
        nc_get_att_text(nc, varid, name.c_str(), t.data());
        return t;
    }
    // The netCDF id, kept open for text() until the deleter in ReadBack closes it; -1 means not
    // opened.
    int nc = -1;
};

// Reads the coordinates, counts and, if present, the named variable into memory. The pointer
// carries its own deleter so that the file is closed together with the Grid.
std::unique_ptr<Grid, void (*)(Grid*)> ReadBack(const std::string& path, const std::string& variable)
{
    std::unique_ptr<Grid, void (*)(Grid*)> g(new Grid, [](Grid* g) {
        // An open that failed leaves the id at -1, and there is then nothing to close.
        if (g->nc >= 0)
            nc_close(g->nc);
        delete g;
    });
    nf::Check(nc_open(path.c_str(), NC_NOWRITE, &g->nc), path);
    int lat = -1, lon = -1, count = -1, id = -1;
    nf::Check(nc_inq_dimid(g->nc, "lat", &id), "lat");
    nc_inq_dimlen(g->nc, id, &g->rows);
    nf::Check(nc_inq_dimid(g->nc, "lon", &id), "lon");
    nc_inq_dimlen(g->nc, id, &g->columns);
    g->lat.resize(g->rows);
    g->lon.resize(g->columns);
    nf::Check(nc_inq_varid(g->nc, "lat", &lat), "lat");
    nf::Check(nc_inq_varid(g->nc, "lon", &lon), "lon");
    nf::Check(nc_get_var_double(g->nc, lat, g->lat.data()), "lat");
    nf::Check(nc_get_var_double(g->nc, lon, g->lon.data()), "lon");
    nf::Check(nc_inq_varid(g->nc, "count", &count), "count");
    // The library writes straight into the vector, so it must already have room for rows * columns
    // counts.
    g->counts.resize(g->rows * g->columns);
    nf::Check(nc_get_var_ushort(g->nc, count, g->counts.data()), "count");
    int values = -1;
    // A composite made with the count method has no such variable, so its absence is no failure:
    // values stays empty and the test decides whether that is right.
    if (nc_inq_varid(g->nc, variable.c_str(), &values) == NC_NOERR) {
        g->values.resize(g->rows * g->columns);
        nf::Check(nc_get_var_float(g->nc, values, g->values.data()), variable);
        nf::Check(nc_get_att_float(g->nc, values, "_FillValue", &g->fill), "_FillValue");
    }
    return g;
}

// Where a composite's cell came from on the 9 km grid.
int RowOf(double lat)
{
    // The inverse of a row's centre, 90 - (row + 0.5) / 12. Latitude 5 - 1/24 gives 85.0417 * 12 -
    // 0.5 = 1020. Rounding takes up the small error of the stored coordinate.
    return int(std::lround((90 - lat) * 12 - 0.5));
}
int ColumnOf(double lon)
{
    // Adding 360 before the remainder keeps it positive for western longitudes, and the remainder
    // brings longitudes past 180 back round: 180 + 1/24 gives column 0, and 170 + 1/24 gives
    // column 4200.
    return int(std::lround(std::fmod(lon + 180 + 360, 360) * 12 - 0.5));
}

// Every cell of a composite against the computation apart; the first
// mismatch is enough to say what is wrong.
void ExpectCells(const Grid& g, const std::string& method)
{
    for (std::size_t i = 0; i < g.rows; ++i)
        for (std::size_t j = 0; j < g.columns; ++j) {
            // The cell is looked up by the coordinates in the file, not by its place in the array,
            // so the same check serves a region, and wrong coordinates show up as wrong values.
            const int r = RowOf(g.lat[i]), c = ColumnOf(g.lon[j]);
            const Expected e = Reduce(method, r, c);
            const std::size_t cell = i * g.columns + j;
            // ASSERT leaves this function alone, not the test that called it, and needs it to
            // return void. The counts are compared for all methods, which is why count needs
            // nothing further.
            ASSERT_EQ(g.counts[cell], e.count) << "row " << r << ", column " << c;
            if (method == "count")
                continue;
            const float got = g.values[cell];
            if (std::isnan(e.value))
                ASSERT_EQ(got, g.fill) << "row " << r << ", column " << c;
            else
                ASSERT_NEAR(got, e.value, 2e-6 * std::max(1.0, std::fabs(e.value))) << "row " << r << ", column " << c;
        }
}

// One folder of the three products in three forms, and products that must
// be passed over: another grid, another variable.
class CompositeFolder : public ::testing::Test {
protected:
    // Runs once for the whole suite, as the three products hold over nine million cells each. The
    // tests share the folder and must not write into it.
    static void SetUpTestSuite()
    {
        Dir = new TempDir;
        Folder = Dir->File("products");
        fs::create_directory(Folder);
        std::vector<std::uint8_t> cells;
        cells.reserve(std::size_t(Rows) * Columns * 4);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                AppendBigEndianFloat(cells, std::isnan(RawValue(r, c)) ? -32767.0f : RawValue(r, c));
        WriteProduct(Folder + "/A2003001.L3m_DAY_CHL_chlor_a_9km", FloatSmallGridSize, 2502, cells);
        // The buffer is used again; two bytes a cell need half the room already reserved.
        cells.clear();
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                AppendBigEndian16(cells, IndexOf(r, c));
        const std::string index = Folder + "/A2003002.L3m_8D_CHL_chlor_a_9km";
        WriteProduct(index, SmallThreshold + 1, 2502, cells);
        // bzip2 replaces the file with one ending in .bz2, so the folder holds this product in
        // compressed form alone. The program must be installed, or the suite's setup fails here.
        ASSERT_EQ(std::system(("bzip2 -1 '" + index + "'").c_str()), 0);
        std::vector<double> values;
        values.reserve(std::size_t(Rows) * Columns);
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                values.push_back(std::isnan(NetCdfValue(r, c)) ? -32767.0 : double(NetCdfValue(r, c)));
        nf::Variable chl{"chlor_a", NC_FLOAT, {}, std::move(values), {nf::Number("_FillValue", NC_FLOAT, {-32767}),
                                                                     nf::Text("units", "mg m^-3")}};
        chl.Compressed = true;
        nf::File nine = nf::Grid(Rows, Columns, std::move(chl));
        nine.Globals = {nf::Text("time_coverage_start", "2003-01-03T00:00:00Z"),
                        nf::Text("time_coverage_end", "2003-01-03T23:59:59Z")};
        nf::Write(Folder + "/nine.nc", nine);
        nf::File small = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}});
        // A day after the last product that belongs, so taking this file by mistake would also
        // move the composite's end of coverage past 2003-01-03.
        small.Globals = {nf::Text("time_coverage_start", "2003-01-04T00:00:00Z"),
                         nf::Text("time_coverage_end", "2003-01-04T23:59:59Z")};
        nf::Write(Folder + "/small.nc", small);
        nf::File sst = nf::Grid(2, 4, {"sst", NC_FLOAT, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {}});
        sst.Globals = small.Globals;
        nf::Write(Folder + "/sst.nc", sst);
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    // Static because setup runs before there is a test object; Out below belongs to one test, as
    // GoogleTest makes a new object for each.
    static TempDir* Dir;
    static std::string Folder;
    TempDir Out;
};

TempDir* CompositeFolder::Dir = nullptr;
std::string CompositeFolder::Folder;

} // namespace

TEST_F(CompositeFolder, EachMethodMatchesAComputationApartCellForCell)
{
    for (const std::string method : {"mean", "geometric-mean", "min", "max", "count"}) {
        SCOPED_TRACE(method);
        const std::string output = Out.File(method + ".nc");
        const Outcome run = Quorin({"--composite", output, "--method", method, Folder});
        ASSERT_EQ(run.status, 0) << run.errors;
        // Passing a product over is reported among the errors, yet the status stays 0 as long as
        // others could be used.
        EXPECT_NE(run.errors.find(Folder + "/small.nc: passed over: its grid is 2 x 4 cells"), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("sst"), std::string::npos) << run.errors;
        const auto g = ReadBack(output, "chlor_a");
        ASSERT_EQ(g->rows, std::size_t(Rows));
        ASSERT_EQ(g->columns, std::size_t(Columns));
        // The count method writes the counts and no chlor_a, so values is empty for it and for no
        // other method.
        EXPECT_EQ(g->values.empty(), method == "count");
        ExpectCells(*g, method);
        EXPECT_EQ(g->text("", "Conventions"), "CF-1.8");
        EXPECT_EQ(g->text("", "time_coverage_start"), "2003-01-01T00:00:00Z");
        EXPECT_EQ(g->text("", "time_coverage_end"), "2003-01-03T23:59:59Z");
        // The history repeats the command as given, its words joined by single spaces.
        EXPECT_NE(g->text("", "history").find("quorin --composite " + output + " --method " + method + " " + Folder),
                  std::string::npos);
        EXPECT_EQ(g->text("lat", "units"), "degrees_north");
        EXPECT_EQ(g->text("lon", "units"), "degrees_east");
        if (method != "count")
            EXPECT_EQ(g->text("chlor_a", "units"), "mg m^-3");
    }
}

// The cells of a region, and only those, with the coordinates of their
// centres; across the antimeridian the columns run on past 180.
TEST_F(CompositeFolder, ARegionKeepsItsCellsWithTheirOwnCoordinates)
{
    struct Case {
        std::string region;
        std::size_t rows, columns;
        double west, north; // the first cell's centre
    };
    // A region reads west, south, east, north. The first is 20 degrees wide and 10 high, so 240
    // columns by 120 rows; the second runs from 170 to 190 degrees, again 240 columns, by 24 rows.
    // The first centre lies half a cell, 1/24 degree, inside the edge.
    const std::vector<Case> cases = {
        {"-10,-5,10,5", 120, 240, -10 + 1.0 / 24, 5 - 1.0 / 24},
        {"170,-1,-170,1", 24, 240, 170 + 1.0 / 24, 1 - 1.0 / 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const std::string output = Out.File("region.nc");
        const Outcome run = Quorin({"--composite", output, "--method", "max", "--region", c.region, Folder});
        ASSERT_EQ(run.status, 0) << run.errors;
        const auto g = ReadBack(output, "chlor_a");
        EXPECT_EQ(g->rows, c.rows);
        EXPECT_EQ(g->columns, c.columns);
        EXPECT_NEAR(g->lon.front(), c.west, 1e-9);
        EXPECT_NEAR(g->lat.front(), c.north, 1e-9);
        // Across the antimeridian a jump back to -180 would give one step of about -360; the
        // longitudes must go on to 190 - 1/24 instead.
        for (std::size_t j = 1; j < g->columns; ++j)
            ASSERT_NEAR(g->lon[j] - g->lon[j - 1], 1.0 / 12, 1e-9);
        ExpectCells(*g, "max");
    }
}

// --info and --render take a composite as any product: its grid, extent,
// time and valid cells; the count as a variable of its own.
TEST_F(CompositeFolder, InfoAndRenderReadTheCompositeBack)
{
    const std::string output = Out.File("mean.nc");
    ASSERT_EQ(Quorin({"--composite", output, "--method", "mean", "--region", "-10,-5,10,5", Folder}).status, 0);
    // The expected number is counted over the same cells: rows 1020 to 1139 and columns 2040 to
    // 2279, both ends included.
    std::size_t valid = 0;
    for (int r = RowOf(5 - 1.0 / 24); r <= RowOf(-5 + 1.0 / 24); ++r)
        for (int c = ColumnOf(-10 + 1.0 / 24); c <= ColumnOf(10 - 1.0 / 24); ++c)
            valid += Reduce("mean", r, c).count > 0;
    const Outcome info = Quorin({"--info", output});
    ASSERT_EQ(info.status, 0) << info.errors;
    // The strings are spelt out because a braced list needs one type and the last entry is a sum
    // of strings. The closing newline pins the end of a number, so 12 can't match 123.
    for (const std::string line : {std::string("Format: netCDF-4\n"), std::string("Variable: chlor_a ("),
                                   std::string("Units: mg m^-3\n"), std::string("Grid: 240 x 120 cells"),
                                   std::string("Extent: north 5, south -5, west -10, east 10\n"),
                                   std::string("Time coverage: 2003-01-01T00:00:00Z to 2003-01-03T23:59:59Z\n"),
                                   "Valid cells: " + std::to_string(valid) + "\n"}) {
        SCOPED_TRACE(line);
        EXPECT_NE(info.out.find(line), std::string::npos) << info.out;
    }
    const Outcome count = Quorin({"--info", "--variable", "count", output});
    ASSERT_EQ(count.status, 0) << count.errors;
    EXPECT_NE(count.out.find("Variable: count ("), std::string::npos) << count.out;
    // Three products went in, and somewhere in the region all three have a value.
    EXPECT_NE(count.out.find("Maximum: 3\n"), std::string::npos) << count.out;
    const Outcome render = Quorin({"--render", Out.File("mean.png"), output});
    EXPECT_EQ(render.status, 0) << render.errors;
    EXPECT_GT(fs::file_size(Out.File("mean.png")), 0u);
}

// Arguments that make no sense give 2 and write nothing; a composite without
// a product to use gives 1 and writes nothing either.
TEST_F(CompositeFolder, ExitStatusesAndNothingLeftBehind)
{
    fs::create_directory(Out.File("empty"));
    const std::string others = Out.File("others");
    fs::create_directory(others);
    // A damaged netCDF file and a product cut short: each says why.
    std::ofstream(others + "/damaged.nc", std::ios::binary) << std::string("CDF\x01", 4) << std::string(100, 'x');
    // The second unusable product, beside the damaged netCDF file; the cases below look for both
    // names in the errors.
    WriteProduct(others + "/A2003001.L3m_DAY_CHL_chlor_a_9km", 4000);
    struct Case {
        std::vector<std::string> arguments; // after "--composite OUT.nc"
        int status;
        std::string says;
        // Given a default so that a case names its output only when the name itself is what fails.
        std::string out = "out.nc";
    };
    // Three cases run the same command on the unusable products, each looking for a different
    // message. For the region between centres, the nearest centres to zero lie at 1/24, about
    // 0.042 degrees, outside 0.01 to 0.02.
    const std::vector<Case> cases = {
        {{"--method", "median", Folder}, 2, "unknown method median"},
        {{"--method", "mean"}, 2, "--composite takes OUT.nc and a FOLDER"},
        {{Folder}, 2, "--composite needs --method"},
        {{"--method", "mean", "--region", "10,20,0,10", Folder}, 2, "--region takes"},
        {{"--method", "mean", "--region", "0,0,10", Folder}, 2, "--region takes"},
        {{"--method", "mean", Folder}, 2, "ending in .nc", "out.png"},
        {{"--method", "mean", "--fps", "3", Folder}, 2, "--fps is an option of"},
        {{"--method", "mean", Out.File("empty")}, 1, "no product could be used"},
        {{"--method", "mean", others}, 1, "no product could be used"},
        {{"--method", "mean", others}, 1, "damaged.nc"},
        {{"--method", "mean", others}, 1, "A2003001.L3m_DAY_CHL_chlor_a_9km"},
        {{"--method", "mean", Out.File("missing.nc")}, 1, "missing.nc"},
        // Between the 9 km grid's cell centres.
        {{"--method", "mean", "--region", "0.01,0.01,0.02,0.02", Folder}, 1, "no cell centre"},
        {{"--method", "mean", Folder}, 1, "Cannot write", "no-such-folder/out.nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> words{"--composite", Out.File(c.out)};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = Quorin(words);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_FALSE(fs::exists(Out.File(c.out)));
    }
    // Nothing but the folders made above: no temporary left over.
    std::size_t entries = 0;
    // Looks at the top level for files of any name, which the check on the output name in the loop
    // can't see.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Out.Path()))
        ++entries;
    EXPECT_EQ(entries, 2u);
}

// A composite written into the folder it is made from is not taken again
// the next time: the second composite equals the first.
TEST_F(CompositeFolder, AnEarlierCompositeInTheFolderIsPassedOver)
{
    // A folder of its own, since the composite is written among its products and the shared one
    // must stay as it is.
    const std::string folder = Out.File("days");
    fs::create_directory(folder);
    fs::copy_file(Folder + "/A2003001.L3m_DAY_CHL_chlor_a_9km", folder + "/A2003001.L3m_DAY_CHL_chlor_a_9km");
    fs::copy_file(Folder + "/nine.nc", folder + "/nine.nc");
    const std::string output = folder + "/max.nc";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Outcome outcome = Quorin({"--composite", output, "--method", "max", folder});
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        // The first run finds no earlier composite to mention; the second must name it.
        EXPECT_EQ(outcome.errors.find("max.nc: passed over") != std::string::npos, run == 1) << outcome.errors;
        const auto g = ReadBack(output, "chlor_a");
        std::size_t threes = 0;
        // Two products allow a count of 2 at most. The maximum wouldn't change if the composite
        // were taken in again, so the counts are what would give it away.
        for (unsigned short count : g->counts)
            threes += count > 2;
        EXPECT_EQ(threes, 0u);
    }
}

// A composite that fails leaves an older file of the name as it was.
TEST_F(CompositeFolder, AFailedCompositeLeavesTheOlderFile)
{
    const std::string output = Out.File("out.nc");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the composite starts.
    std::ofstream(output) << "older";
    fs::create_directory(Out.File("empty"));
    EXPECT_EQ(Quorin({"--composite", output, "--method", "mean", Out.File("empty")}).status, 1);
    std::ifstream in(output);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "older");
}

// Every product's band is the one asked, whichever order its axes take;
// a product whose nearest band lies at another wavelength is passed over,
// and the name and history say which band was read.
TEST(CompositeCommand, ReducesTheBandAskedOfEachCube)
{
    namespace cube = ncfixture::cube;
    TempDir dir;
    // The cubes get a folder of their own, so the output, written beside it, isn't among them.
    const fs::path folder = dir.Path() / "cubes";
    fs::create_directory(folder);
    nf::Write((folder / "PACE_OCI.20240601_20240630.L3m.MO.RRS.V3_1.Rrs.4km.nc").string(), cube::Cube(cube::TOrder::BandLast));
    nf::Write((folder / "PACE_OCI.20240701_20240731.L3m.MO.RRS.V3_1.Rrs.4km.nc").string(), cube::Cube(cube::TOrder::BandFirst));
    // Another mission's axis, whose band nearest 440 nm is at 443 nm.
    nf::File other = cube::Cube(cube::TOrder::BandLast);
    // Index 2 is the third band, the one the values below are checked for; moving it to 443 nm
    // leaves the rest of the cube alike.
    other.Variables[3].Values[2] = 443;
    const std::string elsewhere = (folder / "OTHER.20240801_20240831.L3m.MO.RRS.Rrs.4km.nc").string();
    nf::Write(elsewhere, other);
    const std::string output = dir.File("max.nc");
    const Outcome run = Quorin({"--composite", output, "--method", "max", "--wavelength", "440", folder.string()});
    ASSERT_EQ(run.status, 0) << run.errors;
    // The request was for 440 nm, but the product is held to the 442 nm band the others gave, even
    // though 443 is also its nearest.
    EXPECT_NE(run.errors.find(elsewhere + ": passed over: band at 443 nm, not 442 nm"), std::string::npos) << run.errors;
    const auto g = ReadBack(output, "Rrs");
    ASSERT_EQ(g->values.size(), cube::Rows * cube::Columns);
    for (std::size_t r = 0; r < cube::Rows; ++r)
        for (std::size_t c = 0; c < cube::Columns; ++c) {
            // Both cubes that are used hold the same values, so their maximum is that value itself
            // and can be compared exactly.
            const float expected = cube::Unpacked(cube::Stored(r, c, 2)); // band 3, 442 nm
            const float actual = g->values[r * cube::Columns + c];
            if (std::isnan(expected))
                EXPECT_EQ(g->counts[r * cube::Columns + c], 0) << r << ", " << c;
            else
                EXPECT_EQ(actual, expected) << r << ", " << c;
        }
    // The history keeps the wavelength as asked, 440, while the long name below gives the band
    // that was read, 442. The spaces make sure the whole number matches.
    EXPECT_NE(g->text("", "history").find(" --wavelength 440 "), std::string::npos) << g->text("", "history");
    EXPECT_EQ(g->text("Rrs", "long_name").rfind("Remote sensing reflectance at 442 nm", 0), 0u) << g->text("Rrs", "long_name");
}
