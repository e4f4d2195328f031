// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfExport.h"

#include "AtomicFile.h"
#include "ExportGrid.h"
#include "TempDir.h"

#include <netcdf.h>

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

using namespace quorin;
namespace eg = exportgrid;
namespace rr = regionreference;

namespace {

// Exports made-up products with WriteNetCdf and reads the results back through the netCDF library,
// so the writer is judged by an independent reader. Both tests run a table of cases: build a grid
// and its model, write through a TAtomicFile in a folder of the case's own, commit, then open the
// file by its path. The first test goes through ReadNetCdf, which checks the layout while it
// collects coordinates and values, and then compares cell by cell with the source grid. The second
// looks at global attributes alone. TextAttribute serves both and turns an absent attribute into
// "(none)", so a case can expect absence by plain comparison.
std::string TextAttribute(int file, int variable, const char* name)
{
    std::size_t length = 0;
    if (nc_inq_attlen(file, variable, name, &length) != NC_NOERR)
        return "(none)";
    // The length the library gives counts the stored characters alone and nc_get_att_text adds no
    // terminator, so the string is sized exactly and compares equal to the plain text.
    std::string text(length, '\0');
    nc_get_att_text(file, variable, name, text.data());
    return text;
}

// Values run row by row with latitude the slower index: the cell at Lat[i], Lon[j] is Values[i *
// Lon.size() + j].
struct TReadBack {
    std::vector<double> Lat, Lon;
    std::vector<float> Values;
};

// The file as the netCDF library reads it, with what CF asks of it checked
// on the way.
TReadBack ReadNetCdf(const std::string& path, const std::string& variable)
{
    TReadBack back;
    int file = -1;
    // ADD_FAILURE and a return, because the ASSERT macros need a function that returns void. The
    // caller goes on with empty vectors, over which its loops do nothing.
    if (nc_open(path.c_str(), NC_NOWRITE, &file) != NC_NOERR) {
        ADD_FAILURE() << "the netCDF library cannot open " << path;
        return back;
    }
    int format = 0;
    nc_inq_format(file, &format);
    EXPECT_EQ(format, NC_FORMAT_NETCDF4);
    EXPECT_EQ(TextAttribute(file, NC_GLOBAL, "Conventions"), "CF-1.8");
    // The tuples hold pointers into `back`, so one loop checks both axes and fills Lat and Lon in
    // place.
    for (const auto& [name, values, units] :
         {std::tuple{"lat", &back.Lat, "degrees_north"}, std::tuple{"lon", &back.Lon, "degrees_east"}}) {
        // A CF coordinate variable bears the name of its dimension, so one name must be found both
        // as a dimension and as a variable.
        int dimension = -1, id = -1;
        std::size_t length = 0;
        EXPECT_EQ(nc_inq_dimid(file, name, &dimension), NC_NOERR) << name;
        EXPECT_EQ(nc_inq_varid(file, name, &id), NC_NOERR) << name;
        nc_inq_dimlen(file, dimension, &length);
        EXPECT_EQ(TextAttribute(file, id, "units"), units);
        values->resize(length);
        nc_get_var_double(file, id, values->data());
    }
    int id = -1, dimensions[2] = {-1, -1}, count = 0;
    EXPECT_EQ(nc_inq_varid(file, variable.c_str(), &id), NC_NOERR);
    nc_inq_varndims(file, id, &count);
    EXPECT_EQ(count, 2);
    nc_inq_vardimid(file, id, dimensions);
    int lat = -1, lon = -1;
    nc_inq_dimid(file, "lat", &lat);
    nc_inq_dimid(file, "lon", &lon);
    // Latitude has to be the first dimension: netCDF varies the last one fastest, and the
    // row-by-row indexing of Values rests on that.
    EXPECT_EQ(dimensions[0], lat);
    EXPECT_EQ(dimensions[1], lon);
    float fill = 0;
    EXPECT_EQ(nc_get_att_float(file, id, "_FillValue", &fill), NC_NOERR);
    // NaN compares unequal even to itself, so the fill can only be tested with isnan.
    EXPECT_TRUE(std::isnan(fill));
    EXPECT_EQ(TextAttribute(file, id, "units"), "mg m^-3");
    int shuffle = 0, deflate = 0, level = 0;
    nc_inq_var_deflate(file, id, &shuffle, &deflate, &level);
    // Both filters must be on; the compression level is left to the writer.
    EXPECT_TRUE(shuffle && deflate);
    back.Values.resize(back.Lat.size() * back.Lon.size());
    nc_get_var_float(file, id, back.Values.data());
    nc_close(file);
    return back;
}

} // namespace

// The coordinates are the centres of the cells written, latitudes from the
// north and longitudes rising (past 180 across the seam); every value is
// the product's cell at its coordinates, bit for bit, NaN where missing;
// the grid holds exactly the cells whose centres lie in the region. Larger
// than a chunk both ways.
TEST(NetCdfExport, TheLibraryReadsTheCellsBackAtTheirCoordinates)
{
    struct Case {
        const char* name;
        double west, east; // the grid's
        TCellType type;
        // Without a box the whole grid is exported. A West greater than East means the box runs
        // over the 180 degree meridian: 170 to -170 is 20 degrees wide.
        std::optional<rr::Box> box;
    };
    const std::vector<Case> cases = {
        {"the whole grid", -180, 180, TCellType::Float32, std::nullopt},
        {"raw cells, their fill as NaN", -180, 180, TCellType::Float32BE, std::nullopt},
        {"across the seam", -180, 180, TCellType::Float32, rr::Box{170, -10, -170, 10}},
        {"across 180 on a 0..360 grid", 0, 360, TCellType::Float32, rr::Box{170, -10, -170, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 rows over 180 degrees and 600 columns over 360 make cells of 0.6 degrees both ways,
        // the step that the checks below expect.
        const rr::Grid grid = eg::DistinctGrid(300, 600, 90, -90, c.west, c.east);
        const eg::ModelOf product(grid, c.type);
        std::optional<TGeoRegion> region;
        if (c.box)
            region = TGeoRegion{c.box->West, c.box->South, c.box->East, c.box->North};
        TempDir dir;
        const std::string path = dir.File("values.nc");
        {
            // The block ends the writer's life after its commit, before the library opens the
            // path.
            TAtomicFile file(path);
            WriteNetCdf(product.Model, SelectExportCells(product.Model, region), file);
            file.Commit();
        }
        const TReadBack back = ReadNetCdf(path, "chlor_a");
        const rr::Box box = c.box.value_or(rr::Box{-180, -90, 180, 90});
        // With the box across the seam, centres lie 0.3, 0.9 and so on to 9.9 degrees either side
        // of the equator and of the meridian. That is 17 each side, so 34 rows by 34 columns, 1156
        // cells.
        EXPECT_EQ(back.Lat.size() * back.Lon.size(), eg::CellsInBox(grid, box, false));
        for (std::size_t k = 1; k < back.Lat.size(); ++k)
            EXPECT_NEAR(back.Lat[k - 1] - back.Lat[k], 0.6, 1e-9) << "latitude " << k;
        // A longitude that wrapped at the seam would show here: after 179.7 must come 180.3, while
        // -179.7 would give a step of -359.4.
        for (std::size_t k = 1; k < back.Lon.size(); ++k)
            EXPECT_NEAR(back.Lon[k] - back.Lon[k - 1], 0.6, 1e-9) << "longitude " << k;
        int wrong = 0;
        for (std::size_t i = 0; i < back.Lat.size(); ++i)
            for (std::size_t j = 0; j < back.Lon.size(); ++j) {
                int row = 0, column = 0;
                // CellHolding supplies the row and column, and the && keeps CentreInBox from
                // running on them when no cell was found.
                const bool placed = eg::CellHolding(grid, back.Lat[i], back.Lon[j], row, column) &&
                                    eg::CentreInBox(grid, row, column, box);
                const double height = 0.6, width = 0.6;
                // The remainder by 360 lets the file's 180.3 match column 0 of a grid starting at
                // -180, whose centre is -179.7: the two differ by a whole turn.
                const bool centred = placed && std::fabs(back.Lat[i] - (90 - (row + 0.5) * height)) < 1e-9 &&
                                     std::fabs(std::remainder(back.Lon[j] - (c.west + (column + 0.5) * width), 360)) < 1e-9;
                const float want = placed ? grid.Values[std::size_t(row) * 600 + std::size_t(column)] : -1.0f;
                const float got = back.Values[i * back.Lon.size() + j];
                // Any NaN will do for a missing cell, whatever its bits. Other values are compared
                // as bits, so that even 0 and -0 count as different.
                const bool same = std::isnan(want) ? std::isnan(got)
                                                   : std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got);
                if (!centred || !same) {
                    EXPECT_LT(++wrong, 5) << "cell " << i << "," << j << " holds " << got << " for " << want;
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The global attributes that say where the values came from and when: the
// product's name without the folders of the machine that wrote the file,
// and the time coverage the file gives or else the archive's name, as the
// person named the product (a .bz2 read through a twin of another name).
TEST(NetCdfExport, SourceIsTheProductsNameAndTheTimeComesFromTheFileOrTheName)
{
    struct Case {
        const char* what;
        // An empty productPath leaves fileName as the product's name; otherwise productPath gives
        // both the source and the time in the name. Empty times stand for a file without time
        // coverage of its own.
        std::string fileName, productPath, timeStart, timeEnd;
        std::string source, start, end;
    };
    // Names give the year and the day of the year: day 182 of 2003 is 1 July, as 181 days come
    // before it, and day 212 is 31 July. A single day therefore runs to 23:59:59 of that same day,
    // a range to the end of its last.
    const Case cases[] = {
        {"a raw product, its time in its name", "/home/someone/data/A2003182.L3m_DAY_CHL_chlor_a_9km", "", "", "",
         "A2003182.L3m_DAY_CHL_chlor_a_9km", "2003-07-01T00:00:00Z", "2003-07-01T23:59:59Z"},
        {"a .bz2 read through a twin in the cache", "/home/someone/.cache/quorin/twin-3f2a.hdf4",
         "/media/archive/A20031822003212.L3m_MO_CHL_chlor_a_9km.bz2", "", "",
         "A20031822003212.L3m_MO_CHL_chlor_a_9km.bz2", "2003-07-01T00:00:00Z", "2003-07-31T23:59:59Z"},
        {"a file's own texts, kept as written", "/srv/OCEAN.20030701.L3m.DAY.CHL.chlor_a.9km.nc", "",
         "2003-07-01T00:25:01.000Z", "2003-07-01T23:40:00.000Z", "OCEAN.20030701.L3m.DAY.CHL.chlor_a.9km.nc",
         "2003-07-01T00:25:01.000Z", "2003-07-01T23:40:00.000Z"},
        {"no time anywhere", "/tmp/values.nc", "", "", "", "values.nc", "(none)", "(none)"},
    };
    // Only global attributes are read in this test, so a coarse grid of 10 degree cells is enough.
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eg::ModelOf product(grid, TCellType::Float32);
        product.Model.FileName = c.fileName;
        product.Model.TimeStart = c.timeStart;
        product.Model.TimeEnd = c.timeEnd;
        TempDir dir;
        const std::string path = dir.File("values.nc");
        {
            TAtomicFile file(path);
            WriteNetCdf(product.Model, SelectExportCells(product.Model, std::nullopt), file, nullptr, c.productPath);
            file.Commit();
        }
        int file = -1;
        ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &file), NC_NOERR);
        EXPECT_EQ(TextAttribute(file, NC_GLOBAL, "source"), c.source);
        // "(none)" demands that the attribute be left out: one written with empty text would come
        // back as "" and fail.
        EXPECT_EQ(TextAttribute(file, NC_GLOBAL, "time_coverage_start"), c.start);
        EXPECT_EQ(TextAttribute(file, NC_GLOBAL, "time_coverage_end"), c.end);
        nc_close(file);
    }
}
