// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeoTiffExport.h"

#include "AtomicFile.h"
#include "ExportGrid.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gdal_priv.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace quorin;
namespace eg = exportgrid;
namespace rr = regionreference;

namespace {

// What another program sees of the file: gdalinfo's own description.
QJsonObject GdalInfo(const std::string& path)
{
    std::string text;
    // Errors are folded into the text, so that when gdalinfo fails the check below prints what it
    // said. The single quotes keep a path with spaces one shell word, as long as the path holds no
    // single quote itself.
    if (FILE* pipe = ::popen(("gdalinfo -json '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    // This check doesn't stop the test: text that is no JSON object gives back an empty object,
    // whose missing members then fail the caller's own checks.
    EXPECT_TRUE(document.isObject()) << text;
    return document.object();
}

// The first band as GDAL reads it, row after row from the top, Width values to a row. It stays 0
// by 0 when the file can't be opened.
struct TReadBack {
    int Width = 0, Height = 0;
    double Transform[6] = {};
    std::vector<float> Values;
};

TReadBack ReadWithGdal(const std::string& path)
{
    // GDAL opens nothing until its drivers are registered; registering them again for each case
    // does no harm.
    GDALAllRegister();
    TReadBack back;
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (dataset == nullptr) {
        ADD_FAILURE() << "GDAL cannot open " << path;
        return back;
    }
    back.Width = dataset->GetRasterXSize();
    back.Height = dataset->GetRasterYSize();
    dataset->GetGeoTransform(back.Transform);
    back.Values.resize(std::size_t(back.Width) * std::size_t(back.Height));
    // The buffer has the raster's own size, so GDAL copies pixels without resampling; zero
    // spacings mean values packed without gaps.
    EXPECT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, back.Width, back.Height, back.Values.data(),
                                                  back.Width, back.Height, GDT_Float32, 0, 0, nullptr),
              CE_None);
    GDALClose(dataset);
    return back;
}

// Takes the path of a real export: choose the cells, write them through the atomic file, then
// commit. Without the commit nothing would be left at the path to read back.
void Export(const TProductModel& model, const std::optional<TGeoRegion>& region, const std::string& path)
{
    TAtomicFile file(path);
    WriteGeoTiff(model, SelectExportCells(model, region), file);
    file.Commit();
}

class TCancelAtOnce : public TLoadFeedback {
public:
    bool Cancelled() const override { return true; }
    void ShowMessage(const std::string&) override {}
};

} // namespace

// Every pixel of the file, placed by its geotransform, holds the value of
// the product's cell at that place, bit for bit (NaN where the cell is
// missing), and the file holds exactly the cells whose centres lie in the
// region. The grid is larger than one tile both ways, so that the edges of
// the tiles are crossed. gdalinfo finds the grid, EPSG:4326 in longitude,
// latitude order, NaN as nodata, 256 x 256 tiles and deflate.
TEST(GeoTiffExport, AnotherProgramReadsTheCellsBackInTheirPlaces)
{
    struct Case {
        const char* name;
        double west, east; // the grid's
        TCellType type;
        std::optional<rr::Box> box;
        int firstRow, firstColumn; // the north-west cell written
    };
    // Cells are 0.6 degrees both ways. For the box, row 99 has its centre at 30.3, outside, and
    // row 100 at 29.7, so 100 is the first row; column 300 has its centre at 0.3. For the seam,
    // column 583 is the first past 170, with its centre at 170.1.
    const std::vector<Case> cases = {
        {"the whole grid", -180, 180, TCellType::Float32, std::nullopt, 0, 0},
        {"raw cells, their fill as NaN", -180, 180, TCellType::Float32BE, std::nullopt, 0, 0},
        {"a box", -180, 180, TCellType::Float32, rr::Box{0, 0, 30, 30}, 100, 300},
        {"across the seam", -180, 180, TCellType::Float32, rr::Box{170, -10, -170, 10}, 133, 583},
        {"across 180 on a 0..360 grid", 0, 360, TCellType::Float32, rr::Box{170, -10, -170, 10}, 133, 283},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const rr::Grid grid = eg::DistinctGrid(300, 600, 90, -90, c.west, c.east);
        const eg::ModelOf product(grid, c.type);
        std::optional<TGeoRegion> region;
        if (c.box)
            region = TGeoRegion{c.box->West, c.box->South, c.box->East, c.box->North};
        TempDir dir;
        const std::string path = dir.File("values.tif");
        Export(product.Model, region, path);

        const double step = 360.0 / 600, rowStep = 180.0 / 300;
        const TReadBack back = ReadWithGdal(path);
        // The origin is the outer corner of the first cell, not its centre: across the seam, west
        // is -180 + 583 * 0.6 = 169.8 and north is 90 - 133 * 0.6 = 10.2. The row step is negative
        // because rows run southwards.
        const double expected[6] = {c.west + c.firstColumn * step, step, 0, 90 - c.firstRow * rowStep, 0, -rowStep};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(back.Transform[k], expected[k]) << "geotransform term " << k;
        const rr::Box box = c.box.value_or(rr::Box{-180, -90, 180, 90});
        // The placing below shows that no pixel lies outside the region; the count shows that no
        // cell of it is left out. The 30 degree box gives 50 x 50 = 2500.
        EXPECT_EQ(std::uint64_t(back.Width) * std::uint64_t(back.Height), eg::CellsInBox(grid, box, false));
        int wrong = 0;
        for (int i = 0; i < back.Height; ++i)
            for (int j = 0; j < back.Width; ++j) {
                // Half a pixel in, to stand on the centre. Across the seam this runs past 180, and
                // CellHolding takes off a turn: 189.9 becomes -170.1, column 16.
                const double lon = back.Transform[0] + (j + 0.5) * back.Transform[1];
                const double lat = back.Transform[3] + (i + 0.5) * back.Transform[5];
                int row = 0, column = 0;
                const bool placed = eg::CellHolding(grid, lat, lon, row, column) && eg::CentreInBox(grid, row, column, box);
                // The -1 only fills the message for a pixel that is not placed; the grid's values
                // are positive or NaN.
                const float want = placed ? grid.Values[std::size_t(row) * 600 + std::size_t(column)] : -1.0f;
                const float got = back.Values[std::size_t(i) * std::size_t(back.Width) + std::size_t(j)];
                // NaN equals nothing, itself included, and has many bit patterns, so any NaN will
                // do for a missing cell.
                const bool same = std::isnan(want) ? std::isnan(got) : std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got);
                if (!placed || !same) {
                    EXPECT_LT(++wrong, 5) << "pixel " << i << "," << j << " holds " << got << " for " << want;
                }
            }
        EXPECT_EQ(wrong, 0);

        const QJsonObject info = GdalInfo(path);
        const QJsonArray transform = info["geoTransform"].toArray();
        // Fatal, since the loop indexes six terms.
        ASSERT_EQ(transform.size(), 6);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(transform[k].toDouble(), expected[k], 1e-12) << "gdalinfo's geotransform term " << k;
        EXPECT_TRUE(info["coordinateSystem"]["wkt"].toString().endsWith("ID[\"EPSG\",4326]]"))
            << info["coordinateSystem"]["wkt"].toString().toStdString();
        // EPSG:4326 names latitude first; 2, 1 says that the raster's x is the second axis,
        // longitude, and its y the first.
        EXPECT_EQ(info["coordinateSystem"]["dataAxisToSRSAxisMapping"].toArray(), (QJsonArray{2, 1}));
        const QJsonObject band = info["bands"].toArray().at(0).toObject();
        EXPECT_EQ(band["type"].toString(), "Float32");
        // JSON has no number for NaN, so gdalinfo gives it as a string.
        EXPECT_EQ(band["noDataValue"].toString(), "NaN");
        EXPECT_EQ(band["block"].toArray(), (QJsonArray{256, 256}));
        EXPECT_EQ(band["description"].toString(), "chlor_a");
        EXPECT_EQ(band["unit"].toString(), "mg m^-3");
        EXPECT_EQ(info["metadata"]["IMAGE_STRUCTURE"]["COMPRESSION"].toString(), "DEFLATE");
        // Nothing of GDAL's own beside it.
        int files = 0;
        // Counted after both readers have run, so a sidecar such as an .aux.xml left by the
        // writing or the reading would show as a second file.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, 1);
    }
}

// A cancel stops the write; the temporary goes with the uncommitted file.
TEST(GeoTiffExport, ACancelLeavesNothing)
{
    const eg::ModelOf product(eg::DistinctGrid(300, 600, 90, -90, -180, 180), TCellType::Float32);
    TempDir dir;
    TCancelAtOnce cancel;
    {
        // The inner scope destroys the uncommitted file before the directory is looked at.
        TAtomicFile file(dir.File("values.tif"));
        EXPECT_THROW(WriteGeoTiff(product.Model, SelectExportCells(product.Model, std::nullopt), file, &cancel),
                     ELoadCancelled);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
