// SPDX-License-Identifier: GPL-3.0-or-later
// The KMZ as a virtual globe reads it: doc.kml well-formed whatever bytes the
// names hold, the picture transparent where cells are missing, the legend
// titled, the description with the time coverage.
#include "KmzExport.h"

#include "AtomicFile.h"
#include "Bitmap.h"
#include "ExportGrid.h"
#include "KmzDescription.h"
#include "KmzPictureAlpha.h"
#include "TempDir.h"
#include "TitledLegend.h"
#include "XmlText.h"

#include <cpl_vsi.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quorin;
namespace eg = exportgrid;
namespace rr = regionreference;

namespace {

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

// An entry of the zip as GDAL's virtual file system reads it.
std::string Entry(const std::string& kmz, const std::string& name)
{
    VSILFILE* file = VSIFOpenL(("/vsizip/" + kmz + "/" + name).c_str(), "rb");
    if (file == nullptr)
        return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    VSIFCloseL(file);
    return text;
}

// Every band of a PNG of the zip, pixel after pixel (R, G, B[, A]).
struct TPixels {
    int Width = 0, Height = 0, Bands = 0;
    bool AlphaBand = false;
    std::vector<std::uint8_t> Bytes;
};

TPixels ReadPng(const std::string& kmz, const std::string& name)
{
    GDALAllRegister();
    TPixels pixels;
    const std::unique_ptr<GDALDataset> dataset(
        GDALDataset::Open(("/vsizip/" + kmz + "/" + name).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!dataset) {
        ADD_FAILURE() << "GDAL cannot open " << name;
        return pixels;
    }
    pixels.Width = dataset->GetRasterXSize();
    pixels.Height = dataset->GetRasterYSize();
    pixels.Bands = dataset->GetRasterCount();
    pixels.AlphaBand = pixels.Bands == 4 && dataset->GetRasterBand(4)->GetColorInterpretation() == GCI_AlphaBand;
    pixels.Bytes.resize(std::size_t(pixels.Width) * pixels.Height * pixels.Bands);
    EXPECT_EQ(dataset->RasterIO(GF_Read, 0, 0, pixels.Width, pixels.Height, pixels.Bytes.data(), pixels.Width,
                                pixels.Height, GDT_Byte, pixels.Bands, nullptr, pixels.Bands,
                                GSpacing(pixels.Width) * pixels.Bands, 1, nullptr),
              CE_None);
    return pixels;
}

// A picture of the cells as the native view would give it: a colour of
// each cell's own, black where it is missing.
std::unique_ptr<TBitmap> CellPicture(const TProductModel& model, const TExportCells& cells)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(cells.ColumnCount(), cells.Rows);
    for (std::int32_t r = 0; r < cells.Rows; ++r) {
        std::uint8_t* bgr = bitmap->ScanLine(r);
        for (std::int32_t c = 0; c < cells.ColumnCount(); ++c, bgr += 3) {
            const std::int32_t column = cells.Columns[std::size_t(c)];
            const bool missing = std::isnan(model.ValueAt(cells.FirstRow + r, column));
            bgr[0] = missing ? 0 : std::uint8_t(40 + column);
            bgr[1] = missing ? 0 : std::uint8_t(100 + r);
            bgr[2] = missing ? 0 : 200;
        }
    }
    bitmap->Modified();
    return bitmap;
}

TRgbaPicture OpaqueBlock(int width, int height, std::uint8_t red)
{
    TRgbaPicture picture;
    picture.Width = width;
    picture.Height = height;
    for (int i = 0; i < width * height; ++i)
        picture.Pixels.insert(picture.Pixels.end(), {red, 10, 20, 255});
    return picture;
}

void Write(const TKmzContent& content, const std::string& path)
{
    TAtomicFile file(path);
    WriteKmz(content, file);
    file.Commit();
}

} // namespace

TEST(KmzText, WhatXmlCannotHoldIsReplaced)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string text, xml;
    };
    const Case cases[] = {
        {"markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"tab, line feed and carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other control characters", std::string("a\x01" "b\x1F" "c\x7F" "d", 7) + std::string(1, '\0'),
         "a" + replacement + "b" + replacement + "c" + replacement + "d" + replacement},
        {"a C1 control character", "a\xC2\x85" "b", "a" + replacement + "b"},
        {"well-formed UTF-8 stays", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"bytes that are no UTF-8", "a\xFF" "b\x80" "c", "a" + replacement + "b" + replacement + "c"},
        {"a sequence cut short, then a character", "\xE2\x82" "a", replacement + replacement + "a"},
        {"a sequence cut short by the end", "a\xF0\x9F\x98", "a" + replacement + replacement + replacement},
        {"an overlong form", "\xC0\xAF", replacement + replacement},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF", replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(XmlText(c.text), c.xml);
    }
}

// A product's file name may hold any bytes but "/": doc.kml must still be
// a document an XML reader takes.
TEST(KmzExport, DocumentIsWellFormedWhateverTheNamesHold)
{
    TempDir dir;
    TKmzContent content;
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    const eg::ModelOf product(grid, TCellType::Float32);
    content.Picture = CellPicture(product.Model, SelectExportCells(product.Model, std::nullopt));
    const std::string name = "chlor_a - A2003\x01\x1B[31m\x7F<&>\"'\xFF\xC3(\xE2\x82.nc";
    content.Name = name;
    content.Description = "Product: " + name + "\nUnits: mg m^-3\n";
    const std::string kmz = dir.File("names.kmz");
    Write(content, kmz);
    const std::string kml = Entry(kmz, "doc.kml");
    ASSERT_FALSE(kml.empty());
    const std::string written = dir.File("doc.kml");
    std::ofstream(written, std::ios::binary) << kml;
    EXPECT_EQ(Output("xmllint --noout '" + written + "' 2>&1 && echo well-formed"), "well-formed\n");
    EXPECT_NE(kml.find("<name>chlor_a - A2003\xEF\xBF\xBD\xEF\xBF\xBD[31m\xEF\xBF\xBD&lt;&amp;&gt;&quot;&apos;"),
              std::string::npos)
        << kml;
}

// Missing cells (every seventh) let the globe show through: alpha 0 there,
// 255 on every cell with a value and on a line drawn over a missing cell;
// the colours as drawn. Through a region across the seam as well, whose
// columns run from the grid's east end on into its west end.
TEST(KmzExport, PictureIsTransparentWhereCellsAreMissing)
{
    struct Case {
        const char* what;
        std::optional<TGeoRegion> region;
    };
    const Case cases[] = {
        {"the whole grid", std::nullopt},
        {"a region across the seam", TGeoRegion{150, -40, -150, 40}},
    };
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const eg::ModelOf product(grid, TCellType::Float32BE);
        const TExportCells cells = SelectExportCells(product.Model, c.region);
        TKmzContent content;
        content.Picture = CellPicture(product.Model, cells);
        // A line over the first missing cell: the picture differs there from
        // the cells painted alone.
        const std::unique_ptr<TBitmap> alone = CellPicture(product.Model, cells);
        std::int32_t lineRow = -1, lineColumn = -1;
        for (std::int32_t r = 0; r < cells.Rows && lineRow < 0; ++r)
            for (std::int32_t col = 0; col < cells.ColumnCount() && lineRow < 0; ++col)
                if (std::isnan(product.Model.ValueAt(cells.FirstRow + r, cells.Columns[std::size_t(col)]))) {
                    lineRow = r;
                    lineColumn = col;
                }
        ASSERT_GE(lineRow, 0);
        std::memset(content.Picture->ScanLine(lineRow) + std::size_t(lineColumn) * 3, 128, 3);
        content.PictureAlpha = KmzPictureAlpha(product.Model, cells, *content.Picture, alone.get());
        TempDir dir;
        const std::string kmz = dir.File("picture.kmz");
        Write(content, kmz);

        const TPixels png = ReadPng(kmz, "picture.png");
        ASSERT_EQ(png.Width, cells.ColumnCount());
        ASSERT_EQ(png.Height, cells.Rows);
        ASSERT_EQ(png.Bands, 4);
        EXPECT_TRUE(png.AlphaBand);
        int wrong = 0, transparent = 0;
        for (std::int32_t r = 0; r < cells.Rows; ++r)
            for (std::int32_t col = 0; col < cells.ColumnCount(); ++col) {
                const std::int32_t column = cells.Columns[std::size_t(col)];
                const bool missing = std::isnan(grid.Values[std::size_t(cells.FirstRow + r) * 36 + std::size_t(column)]);
                const bool line = r == lineRow && col == lineColumn;
                const std::uint8_t* pixel = png.Bytes.data() + (std::size_t(r) * png.Width + std::size_t(col)) * 4;
                const std::uint8_t* bgr = content.Picture->ScanLine(r) + std::size_t(col) * 3;
                const bool right = pixel[3] == (missing && !line ? 0 : 255) && pixel[0] == bgr[2] &&
                                   pixel[1] == bgr[1] && pixel[2] == bgr[0];
                transparent += pixel[3] == 0;
                if (!right) {
                    EXPECT_LT(++wrong, 5) << "pixel " << col << "," << r << " alpha " << int(pixel[3]);
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(transparent, 0);
        // gdalinfo, as another program sees it: the fourth band is alpha.
        EXPECT_NE(Output("gdalinfo '/vsizip/" + kmz + "/picture.png'").find("Band 4 Block=" +
                                                                            std::to_string(png.Width) + "x1 Type=Byte, ColorInterp=Alpha"),
                  std::string::npos);
    }
}

// Cells a drawn region turns down are written as missing, and shown as
// nothing; without the cells painted alone, every missing cell is
// transparent, lines or not.
TEST(KmzExport, AlphaFollowsTheCellsTheExportWrites)
{
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    const eg::ModelOf product(grid, TCellType::Float32);
    TExportCells cells = SelectExportCells(product.Model, std::nullopt);
    cells.Keeps = [](std::int32_t row, std::int32_t column) { return row < 9 && column < 18; };
    const std::unique_ptr<TBitmap> picture = CellPicture(product.Model, cells);
    const std::vector<std::uint8_t> alpha = KmzPictureAlpha(product.Model, cells, *picture);
    ASSERT_EQ(alpha.size(), std::size_t(18 * 36));
    for (std::int32_t r = 0; r < 18; ++r)
        for (std::int32_t c = 0; c < 36; ++c) {
            const bool shown = r < 9 && c < 18 && !std::isnan(grid.Values[std::size_t(r) * 36 + std::size_t(c)]);
            ASSERT_EQ(alpha[std::size_t(r) * 36 + std::size_t(c)], shown ? 255 : 0) << c << "," << r;
        }
    TBitmap other;
    other.SetSize(5, 5);
    EXPECT_THROW(KmzPictureAlpha(product.Model, cells, other), std::invalid_argument);
}

// The title stands on a band of the frame's grey above the legend, which
// keeps its pixels below it; a title wider than the legend widens the
// picture with the legend centred under it.
TEST(KmzLegend, TitleStandsAboveTheLegend)
{
    // A frame 60 wide with transparent columns either side, as a legend cut
    // to what it draws has beside its tick labels.
    TRgbaPicture legend = OpaqueBlock(80, 30, 32);
    for (int y = 0; y < 30; ++y)
        for (int x : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79})
            legend.Pixels[(std::size_t(y) * 80 + std::size_t(x)) * 4 + 3] = 0;
    struct Case {
        const char* what;
        std::string title;
        bool widened;
    };
    const Case cases[] = {
        {"a short title", "sst (K)", false},
        {"a title wider than the legend", "Chlorophyll Concentration, OCI Algorithm (mg m^-3)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TRgbaPicture titled = TitledLegend(legend, c.title);
        ASSERT_GT(titled.Height, legend.Height);
        const int band = titled.Height - legend.Height;
        EXPECT_EQ(titled.Width > legend.Width, c.widened);
        const int left = (titled.Width - legend.Width) / 2;
        for (int y = 0; y < legend.Height; ++y)
            ASSERT_TRUE(std::equal(legend.Pixels.begin() + std::ptrdiff_t(y) * 80 * 4,
                                   legend.Pixels.begin() + std::ptrdiff_t(y + 1) * 80 * 4,
                                   titled.Pixels.begin() + (std::ptrdiff_t(band + y) * titled.Width + left) * 4))
                << "legend row " << y;
        int white = 0, grey = 0, shownFrom = titled.Width, shownTo = -1;
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < titled.Width; ++x) {
                const std::uint8_t* p = titled.Pixels.data() + (std::size_t(y) * titled.Width + x) * 4;
                if (p[3] == 0)
                    continue;
                shownFrom = std::min(shownFrom, x);
                shownTo = std::max(shownTo, x);
                white += p[0] == 255 && p[1] == 255 && p[2] == 255;
                grey += p[0] == 32 && p[1] == 32 && p[2] == 32;
            }
        EXPECT_GT(white, 20);
        EXPECT_GT(grey, white);
        if (!c.widened) {
            // Over the frame's top edge exactly, not its transparent sides.
            EXPECT_EQ(shownFrom, 10);
            EXPECT_EQ(shownTo, 69);
        }
    }
    EXPECT_EQ(TitledLegend(legend, "").Pixels, legend.Pixels);
    EXPECT_EQ(TitledLegend(TRgbaPicture{}, "sst").Width, 0);
}

// The legend in the KMZ carries its title.
TEST(KmzExport, LegendIsWrittenWithItsTitle)
{
    TempDir dir;
    const rr::Grid grid = eg::DistinctGrid(18, 36, 90, -90, -180, 180);
    const eg::ModelOf product(grid, TCellType::Float32);
    TKmzContent content;
    content.Picture = CellPicture(product.Model, SelectExportCells(product.Model, std::nullopt));
    content.Legend = OpaqueBlock(300, 40, 32);
    content.LegendTitle = "Chlorophyll Concentration (mg m^-3)";
    const std::string kmz = dir.File("legend.kmz");
    Write(content, kmz);
    const TPixels png = ReadPng(kmz, "legend.png");
    EXPECT_EQ(png.Width, 300);
    EXPECT_GT(png.Height, 40 + 8);
    int white = 0;
    for (std::size_t i = 0; i + 2 < png.Bytes.size(); i += std::size_t(png.Bands))
        white += png.Bytes[i] == 255 && png.Bytes[i + 1] == 255 && png.Bytes[i + 2] == 255;
    EXPECT_GT(white, 20);
}

// Named after the variable and the product as the person named it,
// described with the time coverage wherever it is known: the file's own
// texts, else the archive's name (a raw product's only source of time);
// the legend titled as the window's is.
TEST(KmzExport, DescriptionHoldsTheTimeCoverage)
{
    struct Case {
        const char* what;
        std::string fileName, productPath, longName, units, timeStart, timeEnd;
        std::string name, coverage, title;
    };
    const Case cases[] = {
        {"a raw product, its time in its name", "/data/A2003182.L3m_DAY_CHL_chlor_a_9km", "",
         "Chlorophyll Concentration", "mg m^-3", "", "", "chlor_a - A2003182.L3m_DAY_CHL_chlor_a_9km",
         "\nTime coverage: 2003-07-01T00:00:00Z to 2003-07-01T23:59:59Z\n", "Chlorophyll Concentration (mg m^-3)"},
        {"a .bz2 read through a twin of another name", "/cache/twin-3f2a.hdf4",
         "/media/A20031822003212.L3m_MO_CHL_chlor_a_9km.bz2", "", "", "", "",
         "chlor_a - A20031822003212.L3m_MO_CHL_chlor_a_9km.bz2",
         "\nTime coverage: 2003-07-01T00:00:00Z to 2003-07-31T23:59:59Z\n", "chlor_a"},
        {"a file's own texts", "/srv/sst.nc", "", "", "K", "2003-07-01T00:25:01.000Z", "2003-07-01T23:40:00.000Z",
         "chlor_a - sst.nc", "\nTime coverage: 2003-07-01T00:25:01.000Z to 2003-07-01T23:40:00.000Z\n",
         "chlor_a (K)"},
        {"no time", "/srv/values.nc", "", "", "", "", "", "chlor_a - values.nc", "", "chlor_a"},
    };
    const rr::Grid grid = eg::DistinctGrid(2, 4, 90, -90, -180, 180);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eg::ModelOf product(grid, TCellType::Float32);
        product.Model.FileName = c.fileName;
        product.Model.LongName = c.longName;
        product.Model.Units = c.units;
        product.Model.TimeStart = c.timeStart;
        product.Model.TimeEnd = c.timeEnd;
        TKmzContent content;
        DescribeProduct(product.Model, c.productPath, content);
        EXPECT_EQ(content.Name, c.name);
        EXPECT_EQ(content.LegendTitle, c.title);
        if (c.coverage.empty()) {
            EXPECT_EQ(content.Description.find("Time coverage"), std::string::npos) << content.Description;
        } else {
            EXPECT_NE(content.Description.find(c.coverage), std::string::npos) << content.Description;
        }
        EXPECT_EQ(content.Description.find("/"), std::string::npos) << content.Description;
    }
}
