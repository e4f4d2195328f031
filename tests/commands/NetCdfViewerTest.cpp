// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoCommand.h"
#include "NetCdfFixture.h"
#include "ProductError.h"
#include "ProductFixture.h"
#include "ProductDocument.h"
#include "TempDir.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Follows netCDF products from disk to the pixels and texts a user sees. Each test writes its own
// file into a temporary folder, loads it with LoadProduct and compares raster, scale and messages
// with values worked out here; the whole-grid file and the damaged one also go through
// ProductInfo, which reads the path afresh. BareViewer names a boundary file that does not exist,
// so the pixels compared do not depend on installed boundary data. The tests share no state.
std::unique_ptr<TProductDocument> BareViewer()
{
    return std::make_unique<TProductDocument>("/nonexistent/no-boundaries.dat");
}

TColor AsColor(TColourEntry e)
{
    return RGBColour(e.Red, e.Green, e.Blue);
}

// The 9 km grid as the archive writes it: north first, from -180, chlor_a
// deflated in bands of rows, the northern 100 rows fill.
constexpr int Rows = 2160, Columns = 4320, FillRows = 100;

// The file and the expected pixels both come from this function, so they agree to the last bit.
// Data rows repeat every 600 columns: column 1 gives 0.11, column 599 gives 59.91, the largest
// value.
float NineKmValue(int row, int column)
{
    return row < FillRows ? -32767.0f : 0.01f + float(column % 600) * 0.1f;
}

// Goes in two steps: nf::Write lays down the definitions with no cell values, then the file is
// opened again and filled band by band, so the 9331200 cells never sit in memory together.
void WriteNineKm(const std::string& path)
{
    nf::File file = nf::Grid(Rows, Columns, {"chlor_a", NC_FLOAT, {}, {},
                                             {nf::Text("long_name", "Chlorophyll Concentration, OCI Algorithm"), nf::Text("units", "mg m^-3"),
                                              nf::Number("_FillValue", NC_FLOAT, {-32767}), nf::Number("valid_min", NC_FLOAT, {0.001}),
                                              nf::Number("valid_max", NC_FLOAT, {100})}});
    // Has to be set before nf::Write, since netCDF takes a variable's compression only while the
    // variable is being defined.
    file.Variables[0].Compressed = true;
    file.Globals = {nf::Text("time_coverage_start", "2003-07-01T00:25:01.000Z"), nf::Text("time_coverage_end", "2003-08-01T02:45:00.000Z")};
    nf::Write(path, file);
    int nc = -1, varid = -1;
    nf::Check(nc_open(path.c_str(), NC_WRITE, &nc), path);
    nf::Check(nc_inq_varid(nc, "chlor_a", &varid), path);
    std::vector<float> band(64 * std::size_t(Columns));
    // 2160 rows make 33 bands of 64 and a last one of 48; a count of 64 there would run past the
    // grid's edge and netCDF would refuse it.
    for (int first = 0; first < Rows; first += 64) {
        const int rows = std::min(64, Rows - first);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < Columns; ++c)
                band[std::size_t(r * Columns + c)] = NineKmValue(first + r, c);
        const std::size_t start[2] = {std::size_t(first), 0}, count[2] = {std::size_t(rows), std::size_t(Columns)};
        nf::Check(nc_put_vara_float(nc, varid, start, count, band.data()), path);
    }
    nf::Check(nc_close(nc), path);
}

} // namespace

TEST(NetCdfProducts, NineKmFileThroughTheWholeLoad)
{
    TempDir dir;
    const std::string path = dir.File("AQUA_MODIS.20030701_20030731.L3m.MO.CHL.chlor_a.9km.nc");
    WriteNineKm(path);

    auto viewer = BareViewer();
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer->LoadProduct(path, feedback));
    EXPECT_TRUE(feedback.Messages.empty());
    EXPECT_EQ(viewer->Raster().Width(), Columns);
    EXPECT_EQ(viewer->Raster().Height(), Rows);
    EXPECT_EQ(viewer->ProductGrid(), 2);
    EXPECT_EQ(viewer->Mapping().GetWidth(), Columns);
    EXPECT_EQ(viewer->Mapping().GetHeight(), Rows);
    EXPECT_EQ(viewer->Caption(), "Quorin - AQUA_MODIS.20030701_20030731.L3m.MO.CHL.chlor_a.9km.nc");
    // Above the legend, every pixel is its cell's colour on the chlorophyll scale.
    for (int y = 0; y < Rows - 120; y += 37)
        for (int x = 0; x < Columns; x += 13)
            ASSERT_EQ(viewer->Raster().Pixel(x, y), AsColor(viewer->Scale().ValueToColour(NineKmValue(y, x)))) << x << "," << y;
    EXPECT_EQ(viewer->Raster().Pixel(5, 5), clBlack);
    // ValueText takes the column first, NineKmValue the row. Row 100 is the first with data and
    // row 99 the last of fill, so the two checks meet at the border.
    EXPECT_EQ(viewer->ValueText(1, FillRows), "chlor_a 0.110 mg m^-3");
    EXPECT_EQ(viewer->ValueText(1, FillRows - 1), "chlor_a no data");

    std::ostringstream out, errors;
    EXPECT_EQ(ProductInfo(path, out, errors), 0) << errors.str();
    const std::string info = out.str();
    // 100 fill rows of 4320 cells make 432000, the other 2060 rows 8899200. The newline in each
    // entry keeps a longer number from matching.
    for (const char* line : {"Format: netCDF-4\n", "Variable: chlor_a (Chlorophyll Concentration, OCI Algorithm)\n", "Units: mg m^-3\n",
                             "Grid: 4320 x 2160 cells (columns x rows) (the 9 km grid)\n",
                             "Extent: north 90, south -90, west -180, east 180\n",
                             "Time coverage: 2003-07-01T00:25:01.000Z to 2003-08-01T02:45:00.000Z\n",
                             "Valid cells: 8899200\n", "Fill cells: 432000\n", "Minimum: 0.01\n", "Maximum: 59.91\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << "in\n" << info;
}

TEST(NetCdfProducts, OtherVariablesShowTheirOwnScaleAndLegend)
{
    struct Case {
        const char* name;
        const char* scale;
        float min, max, value;
    };
    const Case cases[] = {
        {"sst", "linear", -2, 45, 21.5f},
        {"Kd_490", "log", 0.01f, 5, 0.2f},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".nc");
        nf::Write(path, nf::Grid(150, 600, {c.name, NC_FLOAT, {}, std::vector<double>(150 * 600, c.value),
                                            {nf::Text("display_scale", c.scale), nf::Number("display_min", NC_FLOAT, {c.min}),
                                             nf::Number("display_max", NC_FLOAT, {c.max}), nf::Text("units", "unit text")}}));
        auto viewer = BareViewer();
        RecordingFeedback feedback;
        ASSERT_TRUE(viewer->LoadProduct(path, feedback));
        EXPECT_EQ(viewer->Display().Logarithmic(), std::string(c.scale) == "log");
        // Exact comparison holds because a float passes through double and NC_FLOAT unchanged.
        EXPECT_EQ(viewer->Display().Min(), c.min);
        EXPECT_EQ(viewer->Display().Max(), c.max);
        EXPECT_EQ(viewer->Raster().Pixel(3, 3), AsColor(viewer->Display().ValueToColour(c.value)));
        // The bar ends on the ramp's last colour where the chlorophyll legend
        // shows its out-of-range grey.
        const int left = 50, h = 150;
        // This is pixel (549, 70); a grid narrower than 550 columns would not reach it.
        EXPECT_EQ(viewer->Raster().Pixel(left + 499, h - 80), RGBColour(255, 85, 51));
    }
}

TEST(NetCdfProducts, DamagedFileShowsNothingAndExplainsWhy)
{
    TempDir dir;
    nf::File file = nf::Grid(20, 40, {"chlor_a", NC_FLOAT, {}, std::vector<double>(800, 0.5), {}});
    // Mode 0 is netCDF's classic format, whose header tells how long the file must be, so the
    // library itself reports the cut as NC_ETRUNC.
    file.Mode = 0;
    const std::string path = dir.File("cut.nc");
    nf::Write(path, file);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 64);

    auto viewer = BareViewer();
    RecordingFeedback feedback;
    try {
        viewer->LoadProduct(path, feedback);
        ADD_FAILURE() << "no error";
    } catch (const EProductFile& error) {
        // Only the start is compared; what follows depends on the size of the file.
        EXPECT_EQ(std::string(error.what()).rfind("File cut short: cut.nc holds ", 0), 0u) << error.what();
        EXPECT_EQ(ReasonOf(error), nc_strerror(NC_ETRUNC));
    }
    // The exception must leave the document empty, with no half-loaded model or raster to draw.
    EXPECT_EQ(viewer->Model(), nullptr);
    EXPECT_EQ(viewer->Raster().Width(), 0);
    EXPECT_EQ(viewer->Raster().Height(), 0);

    std::ostringstream out, errors;
    EXPECT_EQ(ProductInfo(path, out, errors), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(errors.str().find(std::string("\n") + nc_strerror(NC_ETRUNC) + "\n"), std::string::npos) << errors.str();
}
