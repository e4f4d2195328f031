// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFixture.h"
#include "NetCdfReader.h"
#include "ProductError.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Checks how netCDF products become models: files are written through the fixture into a temporary
// folder, read back with ReadProduct or ReadNetCdfMemory, and compared with values worked out by
// hand. The tests are tables of named cases, with SCOPED_TRACE putting the case into a failure's
// output. Grids are mostly filled by Counting, so that a cell's value tells where it stood in the
// file and a wrong flip or shift shows up as a wrong number. Tests of refused files go through
// RefusalOf, which turns the exception into two strings to compare. Cases reuse one file name
// within a test, so each case must write its file before reading it.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Gives 0, 1, 2 and so on, so that in a row-major grid the value equals row * columns + column.
// With 8 columns, the value 28 can only come from file row 3, column 4.
std::vector<double> Counting(std::size_t count)
{
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = double(i);
    return values;
}

// Binary mode keeps the bytes exactly as they are on disk, which a reader working from memory
// needs.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Sets the length outright: a smaller size drops bytes from the end, and the present size leaves
// the file unchanged.
void CutTo(const std::string& path, std::uintmax_t size)
{
    std::filesystem::resize_file(path, size);
}

// The message of the EProductFile a read raises, with its nested reason.
struct Refusal {
    std::string Message;
    std::string Reason;
};

// A read that succeeds gives "no error" and an empty reason, so a test that expects a refusal
// fails on the comparison and shows why. Only EProductFile is caught; another exception type
// escapes and fails the test.
Refusal RefusalOf(const std::string& path, const std::string& variable = {})
{
    try {
        ReadProduct(path, TReadOptions{variable});
    } catch (const EProductFile& error) {
        return {error.what(), ReasonOf(error)};
    }
    return {"no error", ""};
}

// NaN is unequal to itself, so EXPECT_EQ would fail on a missing cell that was read correctly. The
// expected value picks the check: NaN asks for a NaN, and other values must match exactly, without
// a tolerance.
void ExpectSame(float actual, float expected, const std::string& where)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << where << ": " << actual;
    else
        EXPECT_EQ(actual, expected) << where;
}

} // namespace

// Writes one global grid in the different axis directions and expects the same model layout from
// all of them: row 0 at the north, column 0 at 180 W. Packed variants make sure that reordering
// and unpacking work together.
TEST(NetCdfReader, RowsRunNorthFirstAndColumnsFromMinus180)
{
    constexpr std::size_t Rows = 4, Columns = 8;
    struct Case {
        const char* name;
        bool latAscending, lon0To360;
        nc_type type;
        std::vector<nf::Attribute> attributes;
    };
    // The factor 0.5 and the offset 10 have exact binary forms, so the unpacked values can be
    // compared with EXPECT_EQ.
    const std::vector<nf::Attribute> packing = {nf::Number("scale_factor", NC_FLOAT, {0.5}), nf::Number("add_offset", NC_FLOAT, {10})};
    const Case cases[] = {
        {"north first, -180..180", false, false, NC_FLOAT, {}},
        {"lat ascending", true, false, NC_FLOAT, {}},
        {"lon 0..360", false, true, NC_FLOAT, {}},
        {"both", true, true, NC_FLOAT, {}},
        {"packed int16, both", true, true, NC_SHORT, packing},
        {"packed int16, lon 0..360", false, true, NC_SHORT, packing},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("grid.nc");
        nf::Write(path, nf::Grid(Rows, Columns, {"chlor_a", c.type, {}, Counting(Rows * Columns), c.attributes}, c.latAscending, c.lon0To360));
        const TProductModelPtr model = ReadProduct(path).Model;
        ASSERT_TRUE(model->HasCells());
        EXPECT_EQ(model->CellType, TCellType::Float32);
        EXPECT_EQ(model->Rows, 4);
        EXPECT_EQ(model->Columns, 8);
        EXPECT_NEAR(model->Extent.North, 90, 1e-9);
        EXPECT_NEAR(model->Extent.South, -90, 1e-9);
        EXPECT_NEAR(model->Extent.West, -180, 1e-9);
        EXPECT_NEAR(model->Extent.East, 180, 1e-9);
        const bool packed = !c.attributes.empty();
        for (std::size_t r = 0; r < Rows; ++r)
            for (std::size_t col = 0; col < Columns; ++col) {
                // Maps a model cell back to the place it was stored. With ascending latitudes and
                // a 0..360 axis, model cell (0, 0) comes from file row 4 - 1 - 0 = 3 and file
                // column (0 + 4) % 8 = 4, so it holds 3 * 8 + 4 = 28, or 28 * 0.5 + 10 = 24 when
                // packed.
                const std::size_t fileRow = c.latAscending ? Rows - 1 - r : r;
                const std::size_t fileColumn = c.lon0To360 ? (col + Columns / 2) % Columns : col;
                const double stored = double(fileRow * Columns + fileColumn);
                EXPECT_EQ(model->ValueAt(int(r), int(col)), float(packed ? stored * 0.5 + 10 : stored)) << r << "," << col;
            }
    }
}

// Coordinates name cell centres, so the extent reaches half a step beyond the first and last of
// them: latitudes 10.5 to 12.5 in steps of 1 give 10 to 13. The geospatial attributes name the
// edges themselves and count only where the coordinates are absent.
TEST(NetCdfReader, ExtentOfRegionalGridsFromCoordinatesOrAttributes)
{
    struct Case {
        const char* name;
        std::vector<double> lat, lon; // empty: no coordinate variable
        std::vector<nf::Attribute> globals;
        TGeoExtent extent;
        float firstCell; // the model's cell (0, 0)
    };
    const std::vector<nf::Attribute> bounds = {nf::Number("geospatial_lat_min", NC_FLOAT, {10}), nf::Number("geospatial_lat_max", NC_FLOAT, {13}),
                                               nf::Number("geospatial_lon_min", NC_FLOAT, {-20}), nf::Number("geospatial_lon_max", NC_FLOAT, {-16})};
    // A grid wholly east of 180 moves down by 360, so a west edge of 200 becomes -160, and one
    // starting at 180 becomes -180. A grid that crosses the date line stays in one piece, with an
    // east edge of 182. On the finer spacing, half a step is 1/48, which single precision cannot
    // hold exactly, so the computed west edge may fall slightly off 180 and must still count as
    // 180. The first cell is 8 for ascending latitudes because the northern row is the file's
    // last: 2 * 4 + 0.
    const Case cases[] = {
        {"ascending lat, east of 180 on a 0..360 axis", {10.5, 11.5, 12.5}, {200.5, 201.5, 202.5, 203.5}, {}, {13, 10, -160, -156}, 8},
        {"descending lat, across the date line", {12.5, 11.5, 10.5}, {178.5, 179.5, 180.5, 181.5}, {}, {13, 10, 178, 182}, 0},
        {"starting exactly at 180 E", {12.5, 11.5, 10.5}, {180.5, 181.5, 182.5, 183.5}, {}, {13, 10, -180, -176}, 0},
        {"starting at 180 E on the 4 km grid's spacing", {12.5, 11.5, 10.5},
         {180 + 1.0 / 48, 180 + 3.0 / 48, 180 + 5.0 / 48, 180 + 7.0 / 48}, {}, {13, 10, -180, -180 + 4.0 / 24}, 0},
        {"starting at 180 E by its attributes", {}, {},
         {nf::Number("geospatial_lat_min", NC_FLOAT, {10}), nf::Number("geospatial_lat_max", NC_FLOAT, {13}),
          nf::Number("geospatial_lon_min", NC_FLOAT, {180}), nf::Number("geospatial_lon_max", NC_FLOAT, {184})},
         {13, 10, -180, -176}, 0},
        {"geospatial attributes only", {}, {}, bounds, {13, 10, -20, -16}, 0},
        {"coordinates win over attributes", {12.5, 11.5, 10.5}, {0.5, 1.5, 2.5, 3.5}, bounds, {13, 10, 0, 4}, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nf::File file;
        file.Dimensions = {{"lat", 3}, {"lon", 4}};
        file.Variables = {{"chlor_a", NC_FLOAT, {"lat", "lon"}, Counting(12), {}}};
        // An empty list leaves the coordinate variable out altogether, which is what makes the
        // reader turn to the global attributes.
        if (!c.lat.empty())
            file.Variables.push_back({"lat", NC_FLOAT, {"lat"}, c.lat, {}});
        if (!c.lon.empty())
            file.Variables.push_back({"lon", NC_FLOAT, {"lon"}, c.lon, {}});
        file.Globals = c.globals;
        const std::string path = dir.File("region.nc");
        nf::Write(path, file);
        const TProductModelPtr model = ReadProduct(path).Model;
        EXPECT_EQ(model->ProductGrid, 0);
        // The coordinates are stored in single precision, so the edges derived from them match
        // only within a tolerance.
        EXPECT_NEAR(model->Extent.North, c.extent.North, 1e-5);
        EXPECT_NEAR(model->Extent.South, c.extent.South, 1e-5);
        EXPECT_NEAR(model->Extent.West, c.extent.West, 1e-5);
        EXPECT_NEAR(model->Extent.East, c.extent.East, 1e-5);
        EXPECT_EQ(model->ValueAt(0, 0), c.firstCell);
    }
}

// Puts the same content through five creation modes. Only the format text may differ; names,
// units, times and values must come out alike, whichever way the library stored them.
TEST(NetCdfReader, EveryFormatWithItsDescription)
{
    struct Case { int mode; const char* format; };
    const Case cases[] = {
        {0, "netCDF classic"},
        {NC_64BIT_OFFSET, "netCDF 64-bit offset"},
        {NC_64BIT_DATA, "netCDF CDF-5"},
        {NC_NETCDF4, "netCDF-4"},
        {NC_NETCDF4 | NC_CLASSIC_MODEL, "netCDF-4 classic model"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The last of the eight values equals _FillValue and lands in cell (1, 3), which must read
        // as NaN. Cell (1, 2) is value number 1 * 4 + 2 = 6, counted from zero, which is 3.
        nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, {0.1, 0.2, 0.3, 0.4, 1, 2, 3, -32767},
                                        {nf::Text("long_name", "Chlorophyll Concentration, OCI Algorithm"), nf::Text("units", "mg m^-3"),
                                         nf::Number("_FillValue", NC_FLOAT, {-32767})}});
        file.Mode = c.mode;
        file.Globals = {nf::Text("time_coverage_start", "2003-07-01T00:00:00.000Z"), nf::Text("time_coverage_end", "2003-07-31T23:59:59.000Z")};
        const std::string path = dir.File("format.nc");
        nf::Write(path, file);
        const TProductModelPtr model = ReadProduct(path).Model;
        EXPECT_EQ(model->Format, c.format);
        EXPECT_EQ(model->FileName, path);
        EXPECT_EQ(model->Variable, "chlor_a");
        EXPECT_EQ(model->LongName, "Chlorophyll Concentration, OCI Algorithm");
        EXPECT_EQ(model->Units, "mg m^-3");
        EXPECT_EQ(model->TimeStart, "2003-07-01T00:00:00.000Z");
        EXPECT_EQ(model->TimeEnd, "2003-07-31T23:59:59.000Z");
        EXPECT_EQ(model->Scale, TValueScale::Chlorophyll);
        EXPECT_EQ(model->ValueAt(0, 0), 0.1f);
        EXPECT_EQ(model->ValueAt(1, 2), 3.0f);
        EXPECT_TRUE(std::isnan(model->ValueAt(1, 3)));
    }
}

// Fill values and valid limits are compared with the number as stored, before scale and offset are
// applied. Packed -30001 is missing because it lies below valid_min -30000, although it would
// unpack to an ordinary number near -29.
TEST(NetCdfReader, MissingCellsFollowFillMissingAndValidRangeInStoredUnits)
{
    struct Case {
        const char* name;
        nc_type type;
        std::vector<nf::Attribute> attributes;
        std::vector<double> stored;
        std::vector<float> expected;
    };
    // The packing as the file holds it: single-precision attributes.
    const double p = double(0.001f), o = 1.0;
    // Works in double and rounds to float once at the end, as the reader must for the exact
    // comparison to hold. Stored 12345 gives about 13.345.
    auto unpack = [&](double s) { return float(s * p + o); };
    // Both valid limits are inclusive: 0 and 100 stay while -0.5 and 100.5 turn into NaN. Without
    // a _FillValue the type's default fill applies, so -32767 in a float variable is then plain
    // data, while in an int16 variable it is missing. With an offset of 100.5, stored -4 gives
    // 96.5 and 32767 gives 32867.5.
    const Case cases[] = {
        {"_FillValue", NC_FLOAT, {nf::Number("_FillValue", NC_FLOAT, {-32767})}, {-32767, 0.5, -1, 2}, {NaN, 0.5f, -1, 2}},
        {"the float type's default fill", NC_FLOAT, {}, {NC_FILL_FLOAT, 0.5, -32767, 2}, {NaN, 0.5f, -32767, 2}},
        {"missing_value besides _FillValue", NC_FLOAT, {nf::Number("_FillValue", NC_FLOAT, {-32767}), nf::Number("missing_value", NC_FLOAT, {-999})},
         {-32767, -999, 0.25, 7}, {NaN, NaN, 0.25f, 7}},
        {"valid_min and valid_max", NC_FLOAT, {nf::Number("valid_min", NC_FLOAT, {0}), nf::Number("valid_max", NC_FLOAT, {100})},
         {-0.5, 0, 100, 100.5}, {NaN, 0, 100, NaN}},
        {"valid_range", NC_FLOAT, {nf::Number("valid_range", NC_FLOAT, {0, 100})}, {-0.5, 0, 100, 100.5}, {NaN, 0, 100, NaN}},
        {"NaN stays missing", NC_FLOAT, {}, {std::nan(""), 1, 2, 3}, {NaN, 1, 2, 3}},
        {"packed int16: fill and range in stored units", NC_SHORT,
         {nf::Number("_FillValue", NC_SHORT, {-32767}), nf::Number("valid_min", NC_SHORT, {-30000}), nf::Number("valid_max", NC_SHORT, {30000}),
          nf::Number("scale_factor", NC_FLOAT, {p}), nf::Number("add_offset", NC_FLOAT, {o})},
         {-32767, -30001, 12345, 30000}, {NaN, NaN, unpack(12345), unpack(30000)}},
        {"int16, offset only", NC_SHORT, {nf::Number("add_offset", NC_DOUBLE, {100.5})}, {NC_FILL_SHORT, -4, 3, 32767},
         {NaN, 96.5f, 103.5f, 32867.5f}},
        {"int16 default fill, scale only", NC_SHORT, {nf::Number("scale_factor", NC_DOUBLE, {0.25})}, {NC_FILL_SHORT, -4, 3, 32767},
         {NaN, -1, 0.75f, 8191.75f}},
        {"ubyte default fill, unpacked", NC_UBYTE, {}, {255, 0, 1, 254}, {NaN, 0, 1, 254}},
        {"double with valid_range, unpacked", NC_DOUBLE, {nf::Number("valid_range", NC_DOUBLE, {-1, 1})}, {-1.5, 0.1, 1, 1.0000001},
         {NaN, 0.1f, 1, NaN}},
        {"packed double rounded once", NC_DOUBLE, {nf::Number("scale_factor", NC_DOUBLE, {1e-9}), nf::Number("add_offset", NC_DOUBLE, {1})},
         {1, 2, 3, 4}, {float(1 + 1e-9), float(1 + 2e-9), float(1 + 3e-9), float(1 + 4e-9)}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("missing.nc");
        nf::Write(path, nf::Grid(2, 2, {"chlor_a", c.type, {}, c.stored, c.attributes}));
        const TProductModelPtr model = ReadProduct(path).Model;
        // Walks the 2 by 2 grid in stored order: index 2 is row 1, column 0.
        for (int i = 0; i < 4; ++i)
            ExpectSame(model->ValueAt(i / 2, i % 2), c.expected[std::size_t(i)], "cell " + std::to_string(i));
    }
}

// Each variable is filled with one constant, so the value read shows which variable the cells came
// from, independently of the name the model reports.
TEST(NetCdfReader, VariableByNameElseChlorophyllElseFirstGridOnLatLon)
{
    nf::File file = nf::Grid(2, 2, {"Kd_490", NC_FLOAT, {}, {1, 1, 1, 1}, {}});
    file.Dimensions.push_back({"rgb", 3});
    file.Dimensions.push_back({"eightbitcolor", 4});
    // The palette goes to the front and has two dimensions as well, so a reader that took the
    // first 2-D variable without looking at its dimensions would pick it.
    file.Variables.insert(file.Variables.begin(), {"palette", NC_UBYTE, {"rgb", "eightbitcolor"}, Counting(12), {}});
    file.Variables.push_back({"sst", NC_FLOAT, {"lat", "lon"}, {2, 2, 2, 2}, {}});
    // The copy is taken before chlor_a is added, so the plain file stays without one. Here chlor_a
    // comes last, after two other grids, and can win only by its name.
    nf::File withChlorophyll = file;
    withChlorophyll.Variables.push_back({"chlor_a", NC_FLOAT, {"lat", "lon"}, {3, 3, 3, 3}, {}});

    // The file is held by reference, so both fixture files must outlive the table.
    struct Case { const char* name; const nf::File& file; const char* requested; const char* chosen; float value; };
    const Case cases[] = {
        {"chlor_a first", withChlorophyll, "", "chlor_a", 3},
        {"the first grid on (lat, lon), not the palette", file, "", "Kd_490", 1},
        {"by name", withChlorophyll, "sst", "sst", 2},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("choice.nc");
        nf::Write(path, c.file);
        const TProductModelPtr model = ReadProduct(path, TReadOptions{c.requested}).Model;
        EXPECT_EQ(model->Variable, c.chosen);
        EXPECT_EQ(model->ValueAt(1, 1), c.value);
    }
}

// Compares whole messages, so the wording, the bare file name without its folder and the order of
// the listed variables are all fixed here.
TEST(NetCdfReader, NoVariableToShowNamesTheVariablesThereAre)
{
    nf::File gridless;
    gridless.Dimensions = {{"lat", 3}, {"lon", 4}, {"rgb", 3}, {"eightbitcolor", 4}};
    // None of these can be shown: lat and lon have one dimension each, and the palette's two
    // dimensions are not lat and lon.
    gridless.Variables = {{"lat", NC_FLOAT, {"lat"}, {1, 2, 3}, {}}, {"lon", NC_FLOAT, {"lon"}, {1, 2, 3, 4}, {}},
                          {"palette", NC_UBYTE, {"rgb", "eightbitcolor"}, Counting(12), {}}};
    const nf::File grid = nf::Grid(2, 2, {"sst", NC_FLOAT, {}, {1, 2, 3, 4}, {}});

    struct Case { const char* name; const nf::File& file; const char* requested; const char* message; };
    // A requested name is not replaced by another variable: asking for chlor_a in a file that has
    // only sst is refused, and so is lat, which exists but is no grid.
    const Case cases[] = {
        {"no 2-D variable", gridless, "", "gridless.nc has no variable on (lat, lon) to show. Its variables: lat, lon, palette."},
        {"unknown name", grid, "chlor_a", "gridless.nc has no variable \"chlor_a\". Its variables: sst, lat, lon."},
        {"a name that is no grid", grid, "lat", "The variable \"lat\" of gridless.nc is not a numeric grid on (lat, lon). Its variables: sst, lat, lon."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected messages contain this name, so the two must change together.
        const std::string path = dir.File("gridless.nc");
        nf::Write(path, c.file);
        EXPECT_EQ(RefusalOf(path, c.requested).Message, c.message);
    }
}

// Cuts files of several formats and checks both the message and the nested reason. Classic formats
// are reported as cut short with the library's truncation text; for netCDF-4 only the general
// message is fixed, and the reason just has to be there.
TEST(NetCdfReader, DamagedFilesAreRefusedWithTheLibrarysReason)
{
    // Asking the library for its text keeps the test independent of the wording in the installed
    // release.
    const std::string truncated = nc_strerror(NC_ETRUNC);
    struct Case {
        const char* name;
        int mode;
        bool records;     // the grid on an unlimited time dimension as well
        long cut;         // bytes taken off the end; negative: keep only -cut bytes
        const char* message; // the start of the message; "" when the file reads
        bool reasonIsTruncation;
    };
    // The whole file comes first to show that record variables beside the grid do not prevent
    // reading, so the refusals below come from the cut. A single lost byte must be noticed
    // already. A record holds 800 shorts and one double, 1608 bytes, so taking off 4 bytes leaves
    // the last record incomplete.
    const Case cases[] = {
        {"classic, whole", 0, true, 0, "", false},
        {"classic cut short", 0, false, 100, "File cut short: damaged.nc holds ", true},
        {"classic cut by one byte", 0, false, 1, "File cut short: damaged.nc holds ", true},
        {"classic records cut short", 0, true, 4, "File cut short: damaged.nc holds ", true},
        {"64-bit offset cut short", NC_64BIT_OFFSET, false, 100, "File cut short: damaged.nc holds ", true},
        {"CDF-5 cut short", NC_64BIT_DATA, true, 100, "File cut short: damaged.nc holds ", true},
        {"classic cut inside its header", 0, false, -40, "File cut short: damaged.nc holds 40 bytes, less than its header.", true},
        {"netCDF-4 missing its last bytes", NC_NETCDF4, false, 100, "Cannot open damaged.nc: it is damaged or not a netCDF file", false},
        {"netCDF-4 cut short", NC_NETCDF4, false, -3000, "Cannot open damaged.nc: it is damaged or not a netCDF file", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nf::File file = nf::Grid(20, 40, {"chlor_a", NC_FLOAT, {}, std::vector<double>(800, 0.5), {}});
        file.Mode = c.mode;
        if (c.records) {
            // Length 0 declares the unlimited dimension. Three time values make three records, so
            // the series needs 3 * 20 * 40 = 2400 numbers.
            file.Dimensions.push_back({"time", 0});
            file.Variables.push_back({"sst_series", NC_SHORT, {"time", "lat", "lon"}, std::vector<double>(2400, 7), {}});
            file.Variables.push_back({"time", NC_DOUBLE, {"time"}, {1, 2, 3}, {}});
        }
        const std::string path = dir.File("damaged.nc");
        nf::Write(path, file);
        const auto size = std::filesystem::file_size(path);
        // A cut of -40 keeps the first 40 bytes, one of 100 drops the last 100, and 0 keeps the
        // size. The sign is tested before the conversion because the size is unsigned.
        CutTo(path, c.cut < 0 ? std::uintmax_t(-c.cut) : size - std::uintmax_t(c.cut));
        const Refusal refusal = RefusalOf(path);
        // An empty expected message marks the case that has to read without an error; the checks
        // on message and reason below do not apply to it.
        if (c.message[0] == '\0') {
            EXPECT_EQ(refusal.Message, "no error");
            continue;
        }
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix. The rest of most messages holds byte counts that depend on the file.
        EXPECT_EQ(refusal.Message.rfind(c.message, 0), 0u) << refusal.Message;
        EXPECT_FALSE(refusal.Reason.empty());
        if (c.reasonIsTruncation) {
            EXPECT_EQ(refusal.Reason, truncated);
        }
    }
}

// Builds the header by hand, byte by byte, since the library would not write such counts itself.
// Both ways in, by path and from memory, must refuse it.
TEST(NetCdfReader, ClassicHeaderWithImpossibleCountsIsRefusedBeforeTheLibraryReadsIt)
{
    // "CDF" 1, no records, then one list whose count no file of this size
    // could hold; the library would size a table by it.
    struct Case { const char* name; std::uint8_t tag; };
    const Case cases[] = {{"dimensions", 0x0A}, {"global attributes", 0x0C}, {"variables", 0x0B}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> header = {'C', 'D', 'F', 1, 0, 0, 0, 0};
        // The lists stand in a fixed order: dimensions, global attributes, variables. An absent
        // list takes eight zero bytes, so those before the tested one are filled in that way; the
        // variables case has 8 + 8 + 8 = 24 bytes ahead of its tag.
        if (c.tag != 0x0A)
            header.insert(header.end(), 8, 0); // no dimensions
        if (c.tag == 0x0B)
            header.insert(header.end(), 8, 0); // no attributes
        // Tag and count are four bytes each, highest byte first. The count is 0x7FFFFFF0, over two
        // thousand million entries.
        header.insert(header.end(), {0, 0, 0, c.tag, 0x7F, 0xFF, 0xFF, 0xF0});
        // Padding to 256 bytes leaves data after the count, so the file does not simply end there.
        header.resize(256, 0);
        const std::string path = dir.File("damaged.nc");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        const Refusal refusal = RefusalOf(path);
        EXPECT_EQ(refusal.Message, "Cannot open damaged.nc: it is damaged or not a netCDF file");
        EXPECT_EQ(refusal.Reason, nc_strerror(NC_ENOTNC));
        EXPECT_THROW(ReadNetCdfMemory(header.data(), header.size(), "damaged.nc", {}), EProductFile);
    }
}

// Reads the same bytes by both ways for a classic and a netCDF-4 file. The grid has ascending
// latitudes and a 0..360 axis, so the reordering of rows and columns is covered from memory too.
TEST(NetCdfReader, ReadsFromMemoryAsFromTheFile)
{
    TempDir dir;
    for (const int mode : {0, NC_NETCDF4}) {
        SCOPED_TRACE(mode);
        nf::File file = nf::Grid(3, 4, {"chlor_a", NC_FLOAT, {}, Counting(12), {}}, true, true);
        file.Mode = mode;
        const std::string path = dir.File("memory.nc");
        nf::Write(path, file);
        const std::vector<char> bytes = Bytes(path);
        const TProductModelPtr fromFile = ReadProduct(path).Model;
        const TProductModelPtr fromMemory = ReadNetCdfMemory(bytes.data(), bytes.size(), "memory.nc", {}).Model;
        // Stops here if the counts differ, because the comparison below reads the file model's
        // number of cells from both buffers.
        ASSERT_EQ(fromMemory->CellCount(), fromFile->CellCount());
        // Cells are four-byte floats. Comparing bytes asks for identical bits, which also works
        // for NaN.
        EXPECT_EQ(std::memcmp(fromMemory->Cells, fromFile->Cells, fromFile->CellCount() * 4), 0);
        EXPECT_EQ(fromMemory->Format, fromFile->Format);
        // Leaving off the last eight bytes must be noticed in a buffer just as in a file.
        EXPECT_THROW(ReadNetCdfMemory(bytes.data(), bytes.size() - 8, "memory.nc", {}), EProductFile);
    }
}

// Fixes the order in which a display range is chosen: the display attributes, then the valid
// range, then the smallest and largest values in the data. chlor_a is the exception and keeps its
// own scale whatever its attributes say.
TEST(NetCdfReader, DisplayRangeOfVariablesOtherThanChlorophyll)
{
    using nf::Number;
    using nf::Text;
    struct Case {
        const char* name;
        const char* variable;
        nc_type type;
        std::vector<nf::Attribute> attributes;
        TValueScale scale;
        float min, max;
    };
    // The last value is missing only in cases that declare it as _FillValue; there the data's
    // range is 0.5 to 4.
    const std::vector<double> values = {0.5, 2, 4, -32767};
    // Valid limits are stored numbers and need unpacking: -100 * 0.5 + 100 = 50 and 300 * 0.5 +
    // 100 = 250. A logarithmic scale cannot start at 0, so a display_min of 0 discards the whole
    // given pair, the usable maximum 10 included, and the data's 0.5 to 4 take its place while the
    // scale stays logarithmic.
    const Case cases[] = {
        {"log with display range", "Kd_490", NC_FLOAT,
         {Text("display_scale", "log"), Number("display_min", NC_FLOAT, {0.01}), Number("display_max", NC_FLOAT, {5})},
         TValueScale::Logarithmic, 0.01f, 5},
        {"linear with display range", "sst", NC_FLOAT,
         {Text("display_scale", "linear"), Number("display_min", NC_FLOAT, {-2}), Number("display_max", NC_FLOAT, {45})},
         TValueScale::Linear, -2, 45},
        {"chlor_a keeps its own scale", "chlor_a", NC_FLOAT,
         {Text("display_scale", "linear"), Number("display_min", NC_FLOAT, {-2}), Number("display_max", NC_FLOAT, {45})},
         TValueScale::Chlorophyll, 0.01f, 60},
        {"no display range: the valid range, unpacked", "poc", NC_SHORT,
         {Number("valid_min", NC_SHORT, {-100}), Number("valid_max", NC_SHORT, {300}), Number("scale_factor", NC_FLOAT, {0.5}),
          Number("add_offset", NC_FLOAT, {100})},
         TValueScale::Linear, 50, 250},
        {"nothing given: the data's range", "par", NC_FLOAT, {Number("_FillValue", NC_FLOAT, {-32767})}, TValueScale::Linear, 0.5f, 4},
        {"log without a positive range: the data's positive range", "nflh", NC_FLOAT,
         {Text("display_scale", "log"), Number("display_min", NC_FLOAT, {0}), Number("display_max", NC_FLOAT, {10}),
          Number("_FillValue", NC_FLOAT, {-32767})},
         TValueScale::Logarithmic, 0.5f, 4},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("display.nc");
        nf::Write(path, nf::Grid(2, 2, {c.variable, c.type, {}, values, c.attributes}));
        const TProductModelPtr model = ReadProduct(path).Model;
        EXPECT_EQ(model->Scale, c.scale);
        EXPECT_FLOAT_EQ(model->DisplayMin, c.min);
        EXPECT_FLOAT_EQ(model->DisplayMax, c.max);
    }
}
