// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonRender.h"
#include "Bitmap.h"
#include "LoadedProduct.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "ProductModel.h"
#include "TempDir.h"
#include "WindowComparison.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Serves both as the value put into a missing cell and as the _FillValue attribute WriteField
// writes; the two must be equal for the cell to count as missing.
constexpr double Fill = -32767;

// A 4 x 8 product of 45-degree cells; `finer` writes each cell as 2 x 2.
void WriteField(const std::string& path, const std::vector<double>& cells, bool finer = false)
{
    std::vector<double> values = cells;
    std::size_t rows = 4, columns = 8;
    if (finer) {
        rows = 8;
        columns = 16;
        values.assign(rows * columns, 0);
        // Each fine cell takes the value of the coarse cell that covers it: row 5, column 3 reads
        // coarse row 2, column 1, which is index 2 * 8 + 1 = 17. Every 2 x 2 block is therefore
        // uniform, and the finer file holds the same field as the coarse one.
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < columns; ++c)
                values[r * columns + c] = cells[(r / 2) * 8 + c / 2];
    }
    nf::Write(path, nf::Grid(rows, columns, {"chlor_a", NC_FLOAT, {}, values,
                                             {nf::Number("_FillValue", NC_FLOAT, {Fill}), nf::Text("units", "mg m^-3")}}));
}

// At 800 x 400 pixels the 8 x 4 cells of WriteField take 100 x 100 pixels each when the whole
// world is in view. CellLooks counts on that layout to find a cell.
TRenderRequest WorldView()
{
    TRenderRequest view;
    view.Spec = {TViewPreset::Equirectangular, 0, 0, 180};
    view.Width = 800;
    view.Height = 400;
    view.Reprojected = true;
    return view;
}

enum class TLook { White, Blue, Red, Black };

const char* LookName(TLook look)
{
    switch (look) {
    case TLook::White: return "white";
    case TLook::Blue: return "blue";
    case TLook::Red: return "red";
    case TLook::Black: return "black";
    }
    return "?";
}

// White and black must match exactly, while blue and red only need one channel to lead the other
// by more than 40. The test thus accepts any clear shade and does not depend on the palette's
// exact colours.
bool Looks(QRgb pixel, TLook look)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    switch (look) {
    case TLook::White: return r == 255 && g == 255 && b == 255;
    case TLook::Blue: return b > r + 40;
    case TLook::Red: return r > b + 40;
    case TLook::Black: return r == 0 && g == 0 && b == 0;
    }
    return false;
}

// Most of the block around a cell's centre: boundary lines may cross it.
bool CellLooks(const QImage& picture, int row, int column, TLook look)
{
    // The centre is an odd multiple of half a cell: in an 800 x 400 picture, row 2, column 1 gives
    // x = 3 * 800 / 16 = 150 and y = 5 * 400 / 8 = 250. Multiplying before dividing keeps the
    // integer result exact.
    const int cx = (2 * column + 1) * picture.width() / 16, cy = (2 * row + 1) * picture.height() / 8;
    int matching = 0, all = 0;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 10; x <= cx + 10; ++x, ++all)
            matching += Looks(picture.pixel(x, y), look);
    // The block has 21 x 21 = 441 pixels and at least 397 must match. Two crossing lines one pixel
    // wide cover 41, which still passes.
    return matching * 10 >= all * 9;
}

} // namespace

// Where the two products agree the change is drawn white, whatever the
// operation and whether one grid is finer; where the product is below the
// other, blue; above, red; where either misses the cell, the fill colour.
TEST(RenderComparison, WhiteWhereEqualBlueBelowRedAboveFillWhereMissing)
{
    TempDir dir;
    std::vector<double> base(32, 0.5);
    // Values run from 0.05 to 1.6, all positive, so ratios and logarithms exist for each cell. In
    // row 2, cell 1 is 0.9 against 1.8 in the other product, and cell 3 is 1.0 against 0.5.
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = 0.05 * double(i + 1);
    std::vector<double> other = base;
    // Row 2: cell 1 of the product is half the other's, cell 3 twice it,
    // cell 5 missing in the other; cells 0 and 7 agree.
    other[2 * 8 + 1] = base[2 * 8 + 1] * 2;
    other[2 * 8 + 3] = base[2 * 8 + 3] / 2;
    other[2 * 8 + 5] = Fill;
    const std::string product = dir.File("A.nc"), changed = dir.File("B.nc"), same = dir.File("same.nc"),
                      finer = dir.File("finer.nc");
    WriteField(product, base);
    WriteField(changed, other);
    WriteField(same, base);
    WriteField(finer, other, true);

    struct Case {
        const char* name;
        std::string other;
        std::optional<TComparison> operation;
        std::vector<std::pair<int, TLook>> row2;
    };
    const std::vector<std::pair<int, TLook>> changes = {
        {0, TLook::White}, {1, TLook::Blue}, {3, TLook::Red}, {5, TLook::Black}, {7, TLook::White}};
    const std::vector<Case> cases = {
        {"log-ratio, the default", changed, std::nullopt, changes},
        {"difference", changed, TComparison::Difference, changes},
        {"ratio", changed, TComparison::Ratio, changes},
        {"percent", changed, TComparison::Percent, changes},
        {"the other on a grid twice as fine", finer, std::nullopt, changes},
        {"a product against its copy", same, std::nullopt,
         {{0, TLook::White}, {1, TLook::White}, {3, TLook::White}, {5, TLook::White}}},
    };
    // All cases write to the same change.png, so the zero status is asserted before the picture is
    // read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream errors;
        const std::string out = dir.File("change.png");
        ASSERT_EQ(RenderComparison(out, product, c.other, c.operation, errors, {}, WorldView(), {}), 0) << errors.str();
        const QImage picture = QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB888);
        // An image that failed to load has size 0 x 0, so this also stops the case before
        // CellLooks reads pixels from it.
        ASSERT_EQ(picture.size(), QSize(800, 400));
        for (const auto& [column, look] : c.row2)
            EXPECT_TRUE(CellLooks(picture, 2, column, look)) << "cell 2," << column << " not " << LookName(look);
    }
}

TEST(RenderComparison, GridsThatDoNotNestAreRefusedAndNothingIsWritten)
{
    TempDir dir;
    const std::string product = dir.File("A.nc"), other = dir.File("C.nc");
    WriteField(product, std::vector<double>(32, 1));
    // Three rows against four: neither count divides the other. The eight columns do match, so the
    // rows alone make the grids incompatible.
    nf::Write(other, nf::Grid(3, 8, {"chlor_a", NC_FLOAT, {}, std::vector<double>(24, 1), {}}));
    std::ostringstream errors;
    const std::string out = dir.File("change.png");
    EXPECT_EQ(RenderComparison(out, product, other, std::nullopt, errors, {}, WorldView(), {}), 1);
    EXPECT_NE(errors.str().find("Cannot compare grids"), std::string::npos) << errors.str();
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The window's swipe and change view show the lines the product shown
// carries, drawn over the other product's and the change's own pictures,
// and drawn afresh, never twice, when they change.
TEST(WindowComparison, BothSidesCarryTheLinesOfTheProductShown)
{
    TempDir dir;
    const std::string product = dir.File("a.nc"), other = dir.File("b.nc");
    WriteField(product, std::vector<double>(32, 2.0));
    WriteField(other, std::vector<double>(32, 1.0));
    RecordingFeedback feedback;
    const std::unique_ptr<TLoadedProduct> shown = OpenAndPaint(product, feedback, {});
    std::unique_ptr<TWindowComparison> comparison = PrepareComparison(shown->Read.Model, other, {}, feedback);
    ASSERT_TRUE(comparison);

    // The graticule's grey, which no cell of either picture has.
    const auto greyPixels = [](const TBitmap& raster) {
        // The three bytes of this grey are equal, so the count does not depend on the channel
        // order of TColor.
        int count = 0;
        for (std::int32_t y = 0; y < raster.Height(); ++y)
            for (std::int32_t x = 0; x < raster.Width(); ++x)
                count += raster.Pixel(x, y) == TColor(0xA0A0A0) ? 1 : 0;
        return count;
    };
    struct TRow {
        const char* Trace;
        bool Graticule;
        bool Lines;
    };
    // The order matters: the second pass starts from rasters that already carry the graticule, so
    // it passes only if redrawing removes the earlier lines.
    const TRow rows[] = {{"graticule on", true, true}, {"graticule off again", false, false}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Trace);
        TViewOverlays overlays;
        overlays.Graticule = row.Graticule;
        RedrawComparisonLines(*comparison, overlays);
        for (const TLoadedProduct* side : {comparison->Other.get(), comparison->Change.get()})
            EXPECT_EQ(greyPixels(*side->Raster) > 0, row.Lines);
    }
}
