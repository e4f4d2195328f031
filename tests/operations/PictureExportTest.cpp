// SPDX-License-Identifier: GPL-3.0-or-later
// The picture exports: the GeoTIFF's CRS and geotransform checked against
// the engine through what GDAL and PROJ read back from the file, and the
// KMZ's box, pictures and KML.
#include "RenderRequest.h"
#include "LoadFeedback.h"
#include "PictureExport.h"
#include "ProductModel.h"
#include "RenderView.h"
#include "TempDir.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <sstream>
#include <vector>

using namespace quorin;

namespace {

// The shipped boundaries alone.
const std::vector<std::string> NoLineFiles;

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
    const double across = std::sin(Radians(lon2 - lon1) / 2);
    const double a = std::pow(std::sin(Radians(lat2 - lat1) / 2), 2) +
                     std::cos(Radians(lat1)) * std::cos(Radians(lat2)) * across * across;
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
        {"great circle at the pole", {TViewPreset::GreatCircle, 30, 90, 0}, "Azimuthal Equidistant"},
        {"azimuthal at the south pole", {TViewPreset::AzimuthalEquidistant, -45, -90, 0}, "Azimuthal Equidistant"},
    };
    constexpr int Width = 320, Height = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRenderRequest view;
        view.Spec = c.spec;
        view.Width = Width;
        view.Height = Height;
        view.Reprojected = true;
        const std::string out = dir.File(std::string(c.name) + ".tif");
        std::ostringstream errors;
        ASSERT_EQ(ExportProductPicture(*model, out, view, std::nullopt, NoLineFiles, nullptr, errors), 0)
            << errors.str();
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
            Output("gdaltransform -t_srs '" + geographicText + "' '" + out + "' < '" + dir.File("pixels.txt") +
                   "' 2>/dev/null"));
        std::size_t read = 0;
        for (double lon = 0, lat = 0, h = 0; transformed >> lon >> lat >> h; ++read) {
            ASSERT_LT(read, expected.size());
            EXPECT_LT(Arc(expected[read].first, expected[read].second, lon, lat), 1e-3) << lon << "," << lat;
        }
        EXPECT_EQ(read, expected.size());
        if (c.spec.Preset == TViewPreset::Globe || c.spec.Preset == TViewPreset::VanDerGrinten) {
            EXPECT_GT(outside, 50);
        }
    }
}

namespace {

// The bands of a picture file, row after row: red, green, blue, alpha.
std::vector<std::uint8_t> ReadRgba(const std::string& path, int& width, int& height)
{
    const auto dataset = OpenRead(path);
    if (!dataset)
        return {};
    width = dataset->GetRasterXSize();
    height = dataset->GetRasterYSize();
    const int bands = dataset->GetRasterCount();
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 255);
    if (dataset->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width, height, GDT_Byte, bands, nullptr, 4,
                          GSpacing(width) * 4, 1, nullptr) != CE_None)
        return {};
    return pixels;
}

} // namespace

// The picture is the one --render draws with the same options, the legend
// aside: the reprojected view with its graticule, and the native view whose
// region cut takes the whole view's pixels across the antimeridian onto a
// geotransform of the cells' edges.
TEST(PictureExport, ThePictureIsTheRenderedView)
{
    TempDir dir;
    const std::shared_ptr<TProductModel> model = DegreeGrid();
    std::ostringstream errors;

    TRenderRequest globe;
    globe.Spec = {TViewPreset::Globe, 40, 20, 0};
    globe.Width = 300;
    globe.Height = 260;
    globe.Reprojected = true;
    globe.Graticule = true;
    const std::string tif = dir.File("globe.tif");
    // The legend asked for is left out all the same.
    TViewOverlays overlays;
    overlays.Graticule = true;
    ASSERT_EQ(ExportProductPicture(*model, tif, globe, std::nullopt, overlays, nullptr, errors), 0) << errors.str();
    overlays.Legend = false;
    const std::unique_ptr<TBitmap> drawn = RenderView(model.get(), globe.Spec, overlays, TPictureSize{300, 260});
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = ReadRgba(tif, width, height);
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 260);
    int transparent = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bgr = drawn->ScanLine(y) + x * 3;
            const std::uint8_t* rgba = pixels.data() + (std::size_t(y) * width + x) * 4;
            transparent += rgba[3] == 0;
            if (rgba[3] == 255) {
                ASSERT_TRUE(rgba[0] == bgr[2] && rgba[1] == bgr[1] && rgba[2] == bgr[0]) << x << "," << y;
            }
        }
    EXPECT_GT(transparent, 10000);

    const std::string whole = dir.File("whole.tif"), cut = dir.File("cut.tif");
    ASSERT_EQ(ExportProductPicture(*model, whole, TRenderRequest{}, std::nullopt, NoLineFiles, nullptr, errors), 0);
    const TGeoRegion box{170.2, -29.8, -170.2, 29.8};
    ASSERT_EQ(ExportProductPicture(*model, cut, TRenderRequest{}, box, NoLineFiles, nullptr, errors), 0) << errors.str();
    int wholeWidth = 0, wholeHeight = 0;
    const std::vector<std::uint8_t> all = ReadRgba(whole, wholeWidth, wholeHeight);
    pixels = ReadRgba(cut, width, height);
    ASSERT_EQ(wholeWidth, 360);
    ASSERT_EQ(width, 20);
    ASSERT_EQ(height, 60);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(std::memcmp(pixels.data() + (std::size_t(y) * width + x) * 4,
                                  all.data() + (std::size_t(y + 60) * 360 + (x + 350) % 360) * 4, 4), 0)
                << x << "," << y;
    const auto dataset = OpenRead(cut);
    double t[6] = {};
    ASSERT_EQ(dataset->GetGeoTransform(t), CE_None);
    EXPECT_EQ(std::vector<double>(t, t + 6), std::vector<double>({170, 1, 0, 30, 0, -1}));
    EXPECT_NE(Output("gdalinfo '" + cut + "'").find("ID[\"EPSG\",4326]"), std::string::npos);
    EXPECT_EQ(dataset->GetRasterCount(), 4);
}

// The KMZ: doc.kml first, well formed, its ground overlay's box the cells'
// edges (the whole globe; a region; one across the antimeridian with its
// east edge beyond 180, which GDAL reads back as the same grid), the
// picture the cells at 1:1, the legend cut to what it draws, the product
// named and described.
TEST(PictureExport, KmzHoldsTheGroundOverlayAndItsLegend)
{
    TempDir dir;
    const std::shared_ptr<TProductModel> model = DegreeGrid();
    struct Case {
        const char* name;
        std::optional<TGeoRegion> region;
        int width, height;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"globe", std::nullopt, 360, 180,
         "<north>90</north>\n      <south>-90</south>\n      <east>180</east>\n      <west>-180</west>"},
        {"region", TGeoRegion{-10.4, 20.4, 30.4, 50.4}, 40, 30,
         "<north>50</north>\n      <south>20</south>\n      <east>30</east>\n      <west>-10</west>"},
        {"antimeridian", TGeoRegion{170.5, -30, -150.5, 10}, 40, 40,
         "<north>10</north>\n      <south>-30</south>\n      <east>210</east>\n      <west>170</west>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kmz = dir.File(std::string(c.name) + ".kmz");
        std::ostringstream errors;
        ASSERT_EQ(ExportProductPicture(*model, kmz, TRenderRequest{}, c.region, NoLineFiles, nullptr, errors), 0)
            << errors.str();
        const std::string listing = Output("unzip -Z1 '" + kmz + "'");
        EXPECT_EQ(listing, "doc.kml\npicture.png\nlegend.png\n");
        const std::string kml = Output("unzip -p '" + kmz + "' doc.kml");
        EXPECT_NE(kml.find(c.box), std::string::npos) << kml;
        EXPECT_NE(kml.find("Variable: chlor_a"), std::string::npos) << kml;
        EXPECT_NE(kml.find("Units: mg m^-3"), std::string::npos) << kml;
        EXPECT_NE(kml.find("Time coverage: 2023-01-01T00:00:00Z to 2023-01-31T23:59:59Z"), std::string::npos);
        EXPECT_EQ(Output("unzip -p '" + kmz + "' doc.kml | xmllint --noout - 2>&1 && echo well-formed"),
                  "well-formed\n");
        int width = 0, height = 0;
        EXPECT_EQ(ReadRgba("/vsizip/" + kmz + "/picture.png", width, height).size(),
                  std::size_t(c.width) * c.height * 4);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        {
            const auto overlay = OpenRead(kmz);
            ASSERT_TRUE(overlay);
            double t[6] = {};
            ASSERT_EQ(overlay->GetGeoTransform(t), CE_None);
            EXPECT_DOUBLE_EQ(t[1], 1);
            EXPECT_DOUBLE_EQ(t[5], -1);
        }
        const std::vector<std::uint8_t> legend = ReadRgba("/vsizip/" + kmz + "/legend.png", width, height);
        // Cut to its frame: the bar's 500 columns and a little, no more
        // than a band of the picture's bottom.
        ASSERT_FALSE(legend.empty());
        EXPECT_GT(width, 500);
        EXPECT_LT(width, 600);
        EXPECT_LT(height, 120);
        std::size_t opaque = 0;
        for (std::size_t i = 3; i < legend.size(); i += 4)
            opaque += legend[i] == 255;
        EXPECT_GT(opaque, std::size_t(width) * height * 9 / 10);
    }
}

namespace {

// Cancels once the write has begun.
class TCancelling : public TLoadFeedback {
public:
    void Progress(double) override { FStarted = true; }
    bool Cancelled() const override { return FStarted; }
    void ShowMessage(const std::string&) override {}

private:
    bool FStarted = false;
};

} // namespace

// Cancelled through the feedback, either export ends with status 1 and
// says so, and the earlier file of that name stays as it was, alone.
TEST(PictureExport, ACancelledExportKeepsTheEarlierFile)
{
    TempDir dir;
    const std::shared_ptr<TProductModel> model = DegreeGrid();
    TRenderRequest globe;
    globe.Spec = {TViewPreset::Globe, 0, 0, 0};
    globe.Width = 600;
    globe.Height = 600;
    globe.Reprojected = true;
    struct Case { const char* name; TRenderRequest view; };
    for (const Case& c : std::vector<Case>{{"globe.tif", globe}, {"grid.kmz", TRenderRequest{}}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        std::ofstream(path) << "earlier";
        TCancelling feedback;
        std::ostringstream errors;
        EXPECT_EQ(ExportProductPicture(*model, path, c.view, std::nullopt, NoLineFiles, &feedback, errors), 1);
        EXPECT_EQ(errors.str(), "Export cancelled: nothing was written to " + path + "\n");
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
        std::filesystem::remove(path);
    }
}
