// SPDX-License-Identifier: GPL-3.0-or-later
// The picture exports: the GeoTIFF's CRS and geotransform checked against
// the engine through what GDAL and PROJ read back from the file, and the
// KMZ's box, pictures and KML.
#include "CommandLine.h"
#include "LoadFeedback.h"
#include "PictureExport.h"
#include "ProductModel.h"
#include "TempDir.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

using namespace quorin;

namespace {

// A global grid of one-degree float cells whose values climb with the
// column, none missing.
std::shared_ptr<TProductModel> DegreeGrid()
{
    auto model = std::make_shared<TProductModel>();
    model->FileName = "degree-grid.nc";
    model->Format = "netCDF-4";
    model->Rows = 180;
    model->Columns = 360;
    model->Variable = "chlor_a";
    model->Units = "mg m^-3";
    model->TimeStart = "2023-01-01T00:00:00Z";
    model->TimeEnd = "2023-01-31T23:59:59Z";
    auto cells = std::make_shared<std::vector<float>>(180 * 360);
    for (std::size_t i = 0; i < cells->size(); ++i)
        (*cells)[i] = 0.05f + float(i % 360) * 0.1f;
    model->Cells = reinterpret_cast<const std::uint8_t*>(cells->data());
    model->CellOwner = cells;
    return model;
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};

std::unique_ptr<GDALDataset, TDatasetCloser> OpenRead(const std::string& path)
{
    GDALAllRegister();
    return std::unique_ptr<GDALDataset, TDatasetCloser>(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

// The angle between two positions, in degrees.
double Arc(double lon1, double lat1, double lon2, double lat2)
{
    const double a = std::pow(std::sin(Radians(lat2 - lat1) / 2), 2) +
                     std::cos(Radians(lat1)) * std::cos(Radians(lat2)) * std::pow(std::sin(Radians(lon2 - lon1) / 2), 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(a))) * 180 / std::numbers::pi;
}

// Where the engine puts a pixel, when it is on the world the view shows.
bool EnginePosition(TMapping& mapping, int x, int y, double& lon, double& lat)
{
    float fLon = 0, fLat = 0;
    if (!mapping.PixelToGeo(x, y, fLon, fLat) || !WithinWorldOnce(mapping, x, y) || std::fabs(fLat) > 90)
        return false;
    lon = fLon;
    lat = fLat;
    return true;
}

} // namespace

// For every view, the centre of each sampled pixel, taken through the
// file's geotransform and inverted by PROJ in the file's own CRS (as GDAL
// reads it back), lies where the engine's inverse puts that pixel, to a
// hundredth of the pixel's own size; gdaltransform, a program apart, agrees
// on some of them. Pixels off the world are transparent, those on it opaque.
TEST(PictureExport, PixelCentresLieWhereTheEngineSaysThroughTheFilesCrs)
{
    TempDir dir;
    const std::shared_ptr<TProductModel> model = DegreeGrid();
    struct Case {
        const char* name;
        TViewSpec spec;
        const char* method; // of the CRS gdalinfo reads back
    };
    const std::vector<Case> cases = {
        {"equirectangular", {TViewPreset::Equirectangular, 150, 20, 70}, "GEOGCRS"},
        {"mercator", {TViewPreset::Mercator, -40, 0, 0}, "Mercator"},
        {"globe", {TViewPreset::Globe, -30, 35, 0}, "Orthographic"},
        {"globe at the pole", {TViewPreset::Globe, 10, 90, 120}, "Orthographic"},
        {"polar north", {TViewPreset::PolarNorth, 20, 0, 0}, "Polar Stereographic"},
        {"polar south", {TViewPreset::PolarSouth, -60, 0, 80}, "Polar Stereographic"},
        {"lambert north", {TViewPreset::LambertConic, 10, 45, 0}, "Lambert Conic Conformal"},
        {"lambert far north", {TViewPreset::LambertConic, -100, 70, 0}, "Lambert Conic Conformal"},
        {"lambert south", {TViewPreset::LambertConic, 140, -30, 0}, "Lambert Conic Conformal"},
        {"van der grinten", {TViewPreset::VanDerGrinten, 30, 0, 0}, "Van Der Grinten"},
        {"azimuthal", {TViewPreset::AzimuthalEquidistant, 60, -20, 0}, "Azimuthal Equidistant"},
        {"gnomonic", {TViewPreset::Gnomonic, -75, 40, 0}, "Gnomonic"},
        {"great circle", {TViewPreset::GreatCircle, 100, 10, 0}, "Azimuthal Equidistant"},
    };
    constexpr int Width = 320, Height = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRenderView view;
        view.Spec = c.spec;
        view.Width = Width;
        view.Height = Height;
        view.Reprojected = true;
        const std::string out = dir.File(std::string(c.name) + ".tif");
        std::ostringstream errors;
        ASSERT_EQ(ExportProductPicture(*model, out, view, std::nullopt, {}, nullptr, errors), 0) << errors.str();
        EXPECT_EQ(errors.str(), "");
        const std::string info = Output("gdalinfo '" + out + "' 2>/dev/null");
        EXPECT_NE(info.find(c.method), std::string::npos) << info;

        const auto dataset = OpenRead(out);
        ASSERT_TRUE(dataset);
        ASSERT_EQ(dataset->GetRasterCount(), 4);
        EXPECT_EQ(dataset->GetRasterBand(4)->GetColorInterpretation(), GCI_AlphaBand);
        double t[6] = {};
        ASSERT_EQ(dataset->GetGeoTransform(t), CE_None);
        const OGRSpatialReference* crs = dataset->GetSpatialRef();
        ASSERT_NE(crs, nullptr);
        OGRSpatialReference plane(*crs);
        plane.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRSpatialReference> geographic(plane.CloneGeogCS());
        geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::unique_ptr<OGRCoordinateTransformation> inverse(
            OGRCreateCoordinateTransformation(&plane, geographic.get()));
        ASSERT_TRUE(inverse);
        std::vector<std::uint8_t> alpha(std::size_t(Width) * Height);
        ASSERT_EQ(dataset->GetRasterBand(4)->RasterIO(GF_Read, 0, 0, Width, Height, alpha.data(), Width, Height,
                                                      GDT_Byte, 0, 0, nullptr), CE_None);

        TMapping mapping;
        SetUpViewMapping(mapping, c.spec, Width, Height);
        int checked = 0, outside = 0;
        double worst = 0;
        std::string pixels; // for gdaltransform
        std::vector<std::pair<double, double>> expected;
        for (int y = 1; y < Height; y += 6)
            for (int x = 2; x < Width; x += 7) {
                double lon = 0, lat = 0, east = 0, north = 0;
                if (!EnginePosition(mapping, x, y, lon, lat)) {
                    outside += alpha[std::size_t(y) * Width + x] == 0;
                    continue;
                }
                ASSERT_EQ(alpha[std::size_t(y) * Width + x], 255) << x << "," << y;
                // The pixel's own size on the globe: the step to its neighbour.
                double nextLon = 0, nextLat = 0;
                if (!EnginePosition(mapping, x + 1, y, nextLon, nextLat))
                    continue;
                const double size = Arc(lon, lat, nextLon, nextLat);
                // The poles and points near them have no sure longitude.
                if (size == 0 || std::fabs(lat) > 89.9)
                    continue;
                east = t[0] + (x + 0.5) * t[1] + (y + 0.5) * t[2];
                north = t[3] + (x + 0.5) * t[4] + (y + 0.5) * t[5];
                double px = east, py = north;
                ASSERT_TRUE(inverse->Transform(1, &px, &py)) << x << "," << y;
                const double error = Arc(lon, lat, px, py) / size;
                worst = std::max(worst, error);
                ASSERT_LT(error, 0.01) << "pixel " << x << "," << y << ": engine " << lon << "," << lat << ", file "
                                       << px << "," << py;
                if (checked % 40 == 0) {
                    pixels += std::to_string(x + 0.5) + " " + std::to_string(y + 0.5) + "\n";
                    expected.emplace_back(lon, lat);
                }
                ++checked;
            }
        EXPECT_GT(checked, 600) << "worst " << worst;

        // gdaltransform reads pixel and line and writes the CRS's own
        // longitude and latitude.
        char* proj4 = nullptr;
        geographic->exportToProj4(&proj4);
        const std::string geographicText = proj4 ? proj4 : "";
        CPLFree(proj4);
        std::ofstream(dir.File("pixels.txt")) << pixels;
        std::istringstream transformed(
            Output("gdaltransform -t_srs '" + geographicText + "' '" + out + "' < '" + dir.File("pixels.txt") + "'"));
        std::size_t read = 0;
        for (double lon = 0, lat = 0, h = 0; transformed >> lon >> lat >> h; ++read) {
            ASSERT_LT(read, expected.size());
            EXPECT_LT(Arc(expected[read].first, expected[read].second, lon, lat), 1e-3) << lon << "," << lat;
        }
        EXPECT_EQ(read, expected.size());
        if (c.spec.Preset == TViewPreset::Globe || c.spec.Preset == TViewPreset::VanDerGrinten)
            EXPECT_GT(outside, 50);
    }
}
