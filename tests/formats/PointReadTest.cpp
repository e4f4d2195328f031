// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFixture.h"
#include "NetCdfPointSession.h"
#include "OpenPoint.h"
#include "OpenProduct.h"
#include "PointCell.h"
#include "ProductFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

constexpr int Rows9 = 2160, Columns9 = 4320;

// A 9 km product whose cells all differ, with missing cells (the fill
// value, the missing index) along a diagonal; in floats or indices, with an
// HDF4 header giving the raster's length or without one, and the tables an
// HDF4 file keeps after its raster.
void WriteProduct9(const std::string& path, bool floats, bool header)
{
    const std::size_t width = floats ? 4 : 2;
    std::vector<std::uint8_t> bytes = header ? Hdf4Header(std::uint32_t(std::size_t(Rows9) * Columns9 * width))
                                             : std::vector<std::uint8_t>(2502, 0);
    bytes[28] = 2502 >> 8;
    bytes[29] = 2502 & 0xff;
    bytes.reserve(bytes.size() + std::size_t(Rows9) * Columns9 * width + 1024);
    for (int r = 0; r < Rows9; ++r)
        for (int c = 0; c < Columns9; ++c) {
            const bool missing = (r + c) % 1000 == 0;
            if (floats)
                AppendBigEndianFloat(bytes, missing ? -32767.0f : 0.01f + float(r) * 0.01f + float(c) * 1e-5f);
            else
                AppendBigEndian16(bytes, missing ? 65535 : PatternIndex(r, c));
        }
    bytes.resize(bytes.size() + 1024, 0x5a);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Compress(const std::string& path)
{
    ASSERT_EQ(std::system(("bzip2 -1 -f '" + path + "'").c_str()), 0);
}

// 90 x 180 cells of a netCDF product: all differ, some missing, in the
// variable's stored units.
std::vector<double> Stored(std::size_t rows, std::size_t columns, double fill)
{
    std::vector<double> values(rows * columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            values[r * columns + c] = (r + c) % 17 == 0 ? fill : double(r * columns + c) / 7.0;
    return values;
}

struct Kind {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> write;
    const char* file;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"raw float cells, HDF4 header", [](const TempDir&, const std::string& p) { WriteProduct9(p, true, true); },
         "A2003001.L3m_DAY_CHL_chlor_a_9km"},
        {"raw index cells, no header", [](const TempDir&, const std::string& p) { WriteProduct9(p, false, false); },
         "A2003001.L3m_DAY_PAR_par_9km"},
        {".bz2 float cells, HDF4 header: decompressed up to the cell",
         [](const TempDir&, const std::string& p) {
             WriteProduct9(p.substr(0, p.size() - 4), true, true);
             Compress(p.substr(0, p.size() - 4));
         },
         "A2003002.L3m_DAY_CHL_chlor_a_9km.bz2"},
        {".bz2 index cells, no header: decompressed whole", [](const TempDir&, const std::string& p) {
             WriteProduct9(p.substr(0, p.size() - 4), false, false);
             Compress(p.substr(0, p.size() - 4));
         },
         "A2003003.L3m_8D_KD490_Kd_490_9km.bz2"},
        {"netCDF-4 floats, chunked and deflated, a fill value", [](const TempDir&, const std::string& p) {
             nf::Variable v{"chlor_a", NC_FLOAT, {}, Stored(90, 180, -32767), {nf::Number("_FillValue", NC_FLOAT, {-32767})}, true};
             nf::Write(p, nf::Grid(90, 180, v));
         },
         "float.nc"},
        {"netCDF-4 packed shorts, south row first, longitudes 0..360", [](const TempDir&, const std::string& p) {
             nf::Variable v{"chlor_a", NC_SHORT, {}, Stored(90, 180, -1),
                            {nf::Number("_FillValue", NC_SHORT, {-1}), nf::Number("scale_factor", NC_FLOAT, {0.25}),
                             nf::Number("add_offset", NC_FLOAT, {-3}), nf::Number("valid_max", NC_SHORT, {2000})},
                            true};
             nf::Write(p, nf::Grid(90, 180, v, true, true));
         },
         "packed.nc"},
        {"netCDF classic doubles", [](const TempDir&, const std::string& p) {
             nf::File file = nf::Grid(90, 180, {"chlor_a", NC_DOUBLE, {}, Stored(90, 180, -999), {nf::Number("missing_value", NC_DOUBLE, {-999})}});
             file.Mode = 0;
             nf::Write(p, file);
         },
         "classic.nc"},
    };
    return kinds;
}

// Points all over the globe: corners, edges between cells, the grids' own
// southern and eastern edges, missing cells, and nowhere.
const std::vector<std::pair<double, double>> Points = {
    {90, -180}, {89.99, -179.99}, {0, 0}, {-45.3, 100.7}, {10.2, -30.1}, {-90, 180}, {-89.99, 179.99},
    {60.04, -120.04}, {89.95, -179.95}, {0.5, -0.5}, {std::nan(""), 0},
};

std::string Text(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// The cell and its value are those of the whole product opened as the
// viewer opens it: the cell rule of a point, scaling, fill and missing
// values, index encodings, flipped and rolled grids.
TEST(PointRead, EveryKindGivesTheCellAndValueOfTheWholeProduct)
{
    TempDir dir;
    TNetCdfPointSession netCdf;
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir.File(kind.file);
        kind.write(dir, path);
        TOpenOptions whole;
        whole.Twin = TTwinPolicy::Memory;
        RecordingFeedback feedback;
        const TOpenedProduct opened = OpenProduct(path, whole, feedback);
        const TProductModel& model = *opened.Read.Model;
        ASSERT_TRUE(model.HasCells()) << opened.Read.Notice;
        for (const auto& [lat, lon] : Points) {
            SCOPED_TRACE(Text(lat) + "," + Text(lon));
            const TProductPoint point = OpenProductPoint(path, whole, lat, lon, feedback, netCdf);
            EXPECT_EQ(point.Read.Notice, "");
            EXPECT_EQ(point.Read.Model->Rows, model.Rows);
            EXPECT_EQ(point.Read.Model->Columns, model.Columns);
            EXPECT_EQ(point.Read.Model->Variable, model.Variable);
            std::int32_t row = -1, column = -1;
            const bool inside = PointCell(model.Extent, model.Rows, model.Columns, lat, lon, row, column);
            ASSERT_EQ(point.Cell.Inside, inside);
            if (!inside)
                continue;
            EXPECT_EQ(point.Cell.Row, row);
            EXPECT_EQ(point.Cell.Column, column);
            const float expected = model.ValueAt(row, column);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(point.Cell.Value)) << point.Cell.Value;
            else
                EXPECT_EQ(point.Cell.Value, expected);
        }
        // The missing cells are there to be found.
        EXPECT_TRUE(std::isnan(model.ValueAt(0, 0)) || std::isnan(model.ValueAt(model.Rows - 1, 0)) ||
                    std::isnan(model.ValueAt(0, model.Columns - 1)));
    }
    // No twin was left beside any .bz2.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().extension(), ".hdf4") << entry.path();
}

// The netCDF values against a reading of the same files by another
// library (python3-netCDF4, which masks and unpacks by its own rules), at
// the cell whose centre the point read gives.
TEST(PointRead, NetCdfValuesAgreeWithAnIndependentReading)
{
    if (std::system("/usr/bin/python3 -c 'import netCDF4' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-netcdf4 is not installed";
    TempDir dir;
    TNetCdfPointSession netCdf;
    const std::string script = dir.File("read.py");
    std::ofstream(script) << "import sys, netCDF4, numpy\n"
                             "nc = netCDF4.Dataset(sys.argv[1])\n"
                             "lat, lon = nc['lat'][:], nc['lon'][:]\n"
                             "for i in range(2, len(sys.argv), 2):\n"
                             "    y, x = float(sys.argv[i]), float(sys.argv[i + 1])\n"
                             "    r = int(numpy.argmin(abs(lat - y)))\n"
                             "    c = int(numpy.argmin(abs((lon - x + 180) % 360 - 180)))\n"
                             "    v = nc['chlor_a'][r, c]\n"
                             "    print('nan' if numpy.ma.is_masked(v) else repr(float(v)))\n";
    for (const Kind& kind : Kinds()) {
        if (std::string(kind.file).find(".nc") == std::string::npos)
            continue;
        SCOPED_TRACE(kind.name);
        const std::string path = dir.File(kind.file);
        kind.write(dir, path);
        std::vector<float> values;
        std::string centres;
        for (const auto& [lat, lon] : Points) {
            RecordingFeedback feedback;
            const TProductPoint point = OpenProductPoint(path, {}, lat, lon, feedback, netCdf);
            if (!point.Cell.Inside)
                continue;
            double centreLat = 0, centreLon = 0;
            point.Read.Model->CellCentre(point.Cell.Row, point.Cell.Column, centreLat, centreLon);
            centres.append(" ").append(Text(centreLat)).append(" ").append(Text(centreLon));
            values.push_back(point.Cell.Value);
        }
        const std::string out = dir.File("out.txt");
        ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + path + "'" + centres + " > '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        std::string word;
        std::size_t missing = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(in >> word);
            if (word == "nan") {
                EXPECT_TRUE(std::isnan(values[i])) << values[i];
                ++missing;
            } else {
                const double other = std::stod(word);
                EXPECT_NEAR(values[i], other, 1e-6 * std::max(1.0, std::fabs(other)));
            }
        }
        EXPECT_GT(missing, 0u);
        EXPECT_LT(missing, values.size());
    }
}

// A .bz2 whose header gives its raster stops decompressing at the cell: a
// point in the first rows reads a small part of the file, one in the last
// row all of it.
TEST(PointRead, ACompressedProductIsDecompressedNoFurtherThanTheCell)
{
    TempDir dir;
    const std::string raw = dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
    WriteProduct9(raw, true, true);
    Compress(raw);
    TNetCdfPointSession netCdf;
    class TProgress : public RecordingFeedback {
    public:
        void Progress(double fraction) override { Furthest = std::max(Furthest, fraction); }
        double Furthest = 0;
    };
    struct Case {
        double lat, lon;
        double furthestBelow, furthestFrom;
    };
    const std::vector<Case> cases = {{89.9, -179.9, 0.25, 0}, {-89.99, 179.99, 1.01, 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.lat));
        TProgress progress;
        const TProductPoint point = OpenProductPoint(raw + ".bz2", {}, c.lat, c.lon, progress, netCdf);
        EXPECT_TRUE(point.Cell.Inside);
        EXPECT_FALSE(std::isnan(point.Cell.Value));
        EXPECT_LT(progress.Furthest, c.furthestBelow);
        EXPECT_GE(progress.Furthest, c.furthestFrom);
    }
}

namespace {

// A 9 km netCDF product over the whole globe, every cell 0.5, its lat and
// lon in single precision as the archive writes them. Filled a band of rows
// at a time: the whole grid's values in one vector would take 75 MB.
void WriteNetCdf9(const std::string& path, bool latAscending, bool lon0To360)
{
    nf::Write(path, nf::Grid(Rows9, Columns9, {"chlor_a", NC_FLOAT, {}, {}, {}, true}, latAscending, lon0To360));
    int nc = -1, varid = -1;
    nf::Check(nc_open(path.c_str(), NC_WRITE, &nc), path);
    nf::Check(nc_inq_varid(nc, "chlor_a", &varid), "chlor_a");
    constexpr std::size_t Band = 64;
    const std::vector<float> band(Band * Columns9, 0.5f);
    for (std::size_t row = 0; row < std::size_t(Rows9); row += Band) {
        const std::size_t start[2] = {row, 0};
        const std::size_t count[2] = {std::min(Band, std::size_t(Rows9) - row), std::size_t(Columns9)};
        nf::Check(nc_put_vara_float(nc, varid, start, count, band.data()), "chlor_a");
    }
    nf::Check(nc_close(nc), path);
}

// 4 x 6 cells of the 9 km grid, north -19.75, west -150 1/12, as a region
// cut from it is written.
void WriteNetCdf9Region(const std::string& path)
{
    constexpr double North = -19.75, West = -150 - 1.0 / 12;
    nf::File file;
    file.Dimensions = {{"lat", 4}, {"lon", 6}};
    file.Variables = {
        {"chlor_a", NC_FLOAT, {"lat", "lon"}, std::vector<double>(24, 0.5), {}},
        {"lat", NC_FLOAT, {"lat"}, nf::Centres(4, North, North - 4.0 / 12), {nf::Text("units", "degrees_north")}},
        {"lon", NC_FLOAT, {"lon"}, nf::Centres(6, West, West + 6.0 / 12), {nf::Text("units", "degrees_east")}},
    };
    nf::Write(path, file);
}

} // namespace

// One cell has one centre whatever the format: the netCDF products' single
// precision coordinates place their grid a few millionths of a degree off
// the raw product's, and the centres are those of the regular grid.
TEST(PointRead, TheSameCellHasTheSameCentreInEveryFormat)
{
    TempDir dir;
    TNetCdfPointSession netCdf;
    struct Product { const char* name; std::function<void(const std::string&)> write; const char* file; };
    const std::vector<Product> products = {
        {"raw", [](const std::string& p) { WriteProduct(p, FloatSmallGridSize); }, "A2003001.L3m_DAY_CHL_chlor_a_9km"},
        {"netCDF", [](const std::string& p) { WriteNetCdf9(p, false, false); }, "global.nc"},
        {"netCDF, south row first, longitudes 0..360", [](const std::string& p) { WriteNetCdf9(p, true, true); },
         "rolled.nc"},
        {"netCDF region", WriteNetCdf9Region, "region.nc"},
    };
    struct Point { double lat, lon; const char* centreLat; const char* centreLon; };
    const Point points[] = {
        {-20.04, -150.04, "-20.0416667", "-150.041667"},
        {-19.76, -149.62, "-19.7916667", "-149.625"},
        {-19.99, -149.7, "-19.9583333", "-149.708333"},
    };
    std::vector<std::pair<double, double>> rawCentres;
    for (const Product& product : products) {
        SCOPED_TRACE(product.name);
        const std::string path = dir.File(product.file);
        product.write(path);
        for (std::size_t k = 0; k < std::size(points); ++k) {
            const Point& p = points[k];
            SCOPED_TRACE(Text(p.lat) + "," + Text(p.lon));
            RecordingFeedback feedback;
            const TProductPoint point = OpenProductPoint(path, {}, p.lat, p.lon, feedback, netCdf);
            ASSERT_EQ(point.Read.Notice, "");
            ASSERT_TRUE(point.Cell.Inside);
            double lat = 0, lon = 0;
            point.Read.Model->CellCentre(point.Cell.Row, point.Cell.Column, lat, lon);
            EXPECT_EQ(Text(lat), p.centreLat);
            EXPECT_EQ(Text(lon), p.centreLon);
            if (rawCentres.size() < std::size(points)) {
                rawCentres.emplace_back(lat, lon);
                continue;
            }
            // To the last bit on the same grid; a region's cell works its
            // centre out from other edges, to the last digit printed.
            const double tolerance = std::string(product.file) == "region.nc" ? 1e-12 : 0;
            EXPECT_NEAR(lat, rawCentres[k].first, tolerance);
            EXPECT_NEAR(lon, rawCentres[k].second, tolerance);
        }
    }
}
