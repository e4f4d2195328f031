// SPDX-License-Identifier: GPL-3.0-or-later
// Where the view looks on the globe: the point under the pointer holds
// through a Ctrl+wheel step, and the centre and scale hold across loads.
#include "LegendOverlay.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "ZelMapping.h"

#include <QWheelEvent>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace quorin;

namespace {

struct TGeo {
    double Lon = 0;
    double Lat = 0;
    bool Valid = false;
};

// The position under a point of the scroll area's viewport. The native view
// holds the whole globe on its grid, so a screen point's position is worked
// out to a fraction of a cell.
TGeo GeoAt(Window& w, QPointF area)
{
    const QPointF widget = area - QPointF(w.form.ImageDisplay->pos());
    if (!w.form.ImageDisplay->Projected()) {
        const QSize grid = w.form.ImageDisplay->ImageSize();
        const TZoom zoom = w.form.Zoom();
        const double x = zoom.ImageOf(widget.x()), y = zoom.ImageOf(widget.y());
        return {-180 + x * 360 / grid.width(), 90 - y * 180 / grid.height(), true};
    }
    TMapping mapping = w.form.ViewMapping();
    float lon = 0, lat = 0;
    if (!mapping.PixelToGeo(std::int32_t(std::floor(widget.x())), std::int32_t(std::floor(widget.y())), lon, lat))
        return {};
    return {lon, lat, true};
}

// How far apart, in degrees, two positions a screen pixel apart lie around
// a viewport point: the tolerance of "within a pixel".
double DegreesPerPixel(Window& w, QPointF area)
{
    const TGeo here = GeoAt(w, area), right = GeoAt(w, area + QPointF(1, 0)), below = GeoAt(w, area + QPointF(0, 1));
    return std::max({std::hypot(right.Lon - here.Lon, right.Lat - here.Lat),
                     std::hypot(below.Lon - here.Lon, below.Lat - here.Lat)});
}

void ExpectSamePlace(const TGeo& before, const TGeo& after, double tolerance)
{
    ASSERT_TRUE(before.Valid);
    ASSERT_TRUE(after.Valid);
    EXPECT_NEAR(after.Lon, before.Lon, tolerance);
    EXPECT_NEAR(after.Lat, before.Lat, tolerance);
}

constexpr double WheelPixels = 1.5;

void WheelAt(Window& w, QPoint area, int delta)
{
    const QPointF widget = QPointF(area - w.form.ImageDisplay->pos());
    QWheelEvent wheel(widget, w.form.ImageDisplay->mapToGlobal(widget), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.form.ImageDisplay, &wheel);
}

std::string Product(const TempDir& dir, const std::string& name, std::uint64_t size)
{
    const std::string path = dir.File(name);
    WriteProduct(path, size);
    return path;
}

} // namespace

TEST(WindowGeometry, CtrlWheelKeepsThePointUnderThePointer)
{
    TempDir dir;
    Window w;
    w.DropAndWait({QString::fromStdString(Product(dir, "wheel-9km.hdf", SmallThreshold + 1))});
    // Zooming out from the start view is left out: there the top of the
    // grid lies a few rows above the window, and a picture larger than the
    // window keeps its edges at the window's edges.
    struct Row {
        const char* name;
        TViewPreset preset;
        bool fit;
        int delta;
    };
    const Row rows[] = {
        {"native from the start view, in", TViewPreset::Equirectangular, false, 120},
        {"native from fit, in", TViewPreset::Equirectangular, true, 120},
        {"native from fit, out", TViewPreset::Equirectangular, true, -120},
        {"mercator from the start view, in", TViewPreset::Mercator, false, 120},
        {"mercator from fit, in", TViewPreset::Mercator, true, 120},
        {"mercator from fit, out", TViewPreset::Mercator, true, -120},
        {"globe from the start view, in", TViewPreset::Globe, false, 120},
        {"globe from fit, in", TViewPreset::Globe, true, 120},
        {"globe from fit, out", TViewPreset::Globe, true, -120},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QPointF share : {QPointF(0.5, 0.5), QPointF(0.3, 0.35), QPointF(0.7, 0.65)}) {
            SCOPED_TRACE(std::to_string(share.x()) + "," + std::to_string(share.y()));
            w.form.SetPreset(row.preset);
            if (row.fit)
                w.form.MenuViewFit->trigger();
            QTest::qWait(10);
            const QSize area = w.form.ScrollBoxDisplay->viewport()->size();
            const QPoint at(int(area.width() * share.x()), int(area.height() * share.y()));
            const QPointF centre = QPointF(at) + QPointF(0.5, 0.5);
            const TGeo before = GeoAt(w, centre);
            WheelAt(w, at, row.delta);
            QTest::qWait(10);
            EXPECT_NE(w.form.Zoom(), (TZoom{1, 1})) << "the wheel zoomed";
            // A reprojected view is read at whole pixels and placed at whole
            // pixels, before and after the step: half a pixel more than one
            // is what that rounding alone may take.
            ExpectSamePlace(before, GeoAt(w, centre), WheelPixels * DegreesPerPixel(w, centre));
        }
    }
}

namespace {

// Where the middle of the window looks, and how many degrees a screen pixel
// spans there.
struct TPlace {
    TGeo Centre;
    double Scale = 0;
};

TPlace PlaceOf(Window& w)
{
    const QSize area = w.form.ScrollBoxDisplay->viewport()->size();
    const QPointF centre(area.width() / 2 + 0.5, area.height() / 2 + 0.5);
    return {GeoAt(w, centre), DegreesPerPixel(w, centre)};
}

void ExpectSamePlace(const TPlace& before, const TPlace& after)
{
    ExpectSamePlace(before.Centre, after.Centre, std::max(before.Scale, after.Scale));
    EXPECT_NEAR(after.Scale, before.Scale, before.Scale * 0.01);
}

} // namespace

TEST(WindowGeometry, LoadsKeepTheCentreAndTheScale)
{
    TempDir dir;
    const QString fourKm = QString::fromStdString(Product(dir, "grid-4km.hdf", LargeThreshold + 1));
    const QString nineKm = QString::fromStdString(Product(dir, "grid-9km.hdf", SmallThreshold + 1));
    struct Row {
        const char* name;
        TViewPreset preset;
        QString first, second;
    };
    const Row rows[] = {
        {"native, 4 km then 9 km", TViewPreset::Equirectangular, fourKm, nineKm},
        {"native, 9 km then 4 km", TViewPreset::Equirectangular, nineKm, fourKm},
        {"mercator, 4 km then 9 km", TViewPreset::Mercator, fourKm, nineKm},
        {"globe, 9 km then 4 km", TViewPreset::Globe, nineKm, fourKm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        w.DropAndWait({row.first});
        w.form.SetPreset(row.preset);
        // Somewhere off the middle of the grid, zoomed.
        w.form.SetZoom({3, 2});
        w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(w.form.ScrollBoxDisplay->horizontalScrollBar()->maximum() / 3);
        w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(w.form.ScrollBoxDisplay->verticalScrollBar()->maximum() / 4);
        const TPlace before = PlaceOf(w);
        w.DropAndWait({row.second});
        ASSERT_EQ(w.form.Document().Raster().Width(), row.second == fourKm ? 8640 : 4320);
        ExpectSamePlace(before, PlaceOf(w));
    }
}

// The rows of a .bz2 product appear where the product before was, at its
// scale, and the finished product takes their place without moving.
TEST(WindowGeometry, TheRowsOfACompressedProductAndTheProductShowTheSamePlace)
{
    TempDir dir;
    const std::string compressed = dir.File("rows-9km.hdf");
    WritePatternProduct(compressed);
    ASSERT_EQ(std::system(("bzip2 -1 -f '" + compressed + "'").c_str()), 0);
    Window w;
    w.DropAndWait({QString::fromStdString(Product(dir, "before-4km.hdf", LargeThreshold + 1))});
    w.form.SetZoom({1, 2});
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(700);
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(300);
    const TPlace before = PlaceOf(w);

    w.form.LoadProduct(QString::fromStdString(compressed + ".bz2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.ImageDisplay->Previewing() || !w.form.Loading(); }, 30000));
    ASSERT_TRUE(w.form.Loading()) << "the load ended before any rows were seen";
    ASSERT_EQ(w.form.ImageDisplay->width(), w.form.Zoom().ScreenLength(4320)) << "the rows' own grid";
    ExpectSamePlace(before, PlaceOf(w));
    w.WaitForLoad();
    EXPECT_FALSE(w.form.ImageDisplay->Previewing());
    ExpectSamePlace(before, PlaceOf(w));
}

// The window's legend is drawn apart from the map, in a corner of the view:
// the same place and size whatever the map does under it, and not in the
// picture.
TEST(WindowGeometry, TheLegendStaysInItsCornerWhileTheMapMoves)
{
    TempDir dir;
    Window w;
    EXPECT_FALSE(w.form.LegendDisplay->isVisible()) << "no legend before a product";
    w.DropAndWait({QString::fromStdString(Product(dir, "legend-9km.hdf", SmallThreshold + 1))});
    LegendOverlay* legend = w.form.LegendDisplay;
    ASSERT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->Title(), "Chlorophyll Concentration (mg m^-3)");
    EXPECT_EQ(legend->ColourAt(legend->BarRect().topLeft()), QColor(255, 51, 85)) << "the ramp's low end";
    // Where it lies from the view's bottom left corner, which moves up when a
    // scroll bar comes.
    const auto fromCorner = [&] {
        const QRect at = legend->geometry();
        return QRect(at.left(), w.form.ScrollBoxDisplay->viewport()->height() - at.bottom(), at.width(), at.height());
    };
    const QRect corner = fromCorner();
    EXPECT_TRUE(QRect(QPoint(), w.form.ScrollBoxDisplay->viewport()->size()).contains(legend->geometry()));
    // The product's cells are index 0: the legend's dark frame would show
    // where the picture once carried it.
    EXPECT_EQ(w.form.Document().Raster().Pixel(1910, 2160 - 40), RGBColour(255, 51, 85));

    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"zoomed out", [&] { w.form.SetZoom({1, 3}); }},
        {"scrolled", [&] { w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(40); }},
        {"fit", [&] { w.form.MenuViewFit->trigger(); }},
        {"zoomed in", [&] { w.form.SetZoom({4, 1}); }},
        {"globe", [&] { w.form.SetPreset(TViewPreset::Globe); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        QTest::qWait(10);
        EXPECT_EQ(fromCorner(), corner);
        EXPECT_TRUE(legend->isVisible());
    }
    w.form.ImageDisplay->EnsurePicture();
    const TBitmap& picture = w.form.ImageDisplay->Picture();
    EXPECT_EQ(picture.Pixel(picture.Width() / 2, picture.Height() - 40), RGBColour(255, 51, 85))
        << "no legend in the globe's picture";
}

// Before the first product there is no place to keep: it comes into the
// default view of its grid, a little below the top and centred across,
// whether or not the window is maximised after it.
TEST(WindowGeometry, TheFirstProductComesIntoTheDefaultViewOfItsGrid)
{
    TempDir dir;
    struct Row {
        const char* name;
        std::uint64_t size;
        int width, top;
    };
    for (const Row& row : {Row{"9 km", SmallThreshold + 1, 4320, 100}, Row{"4 km", LargeThreshold + 1, 8640, 225}}) {
        SCOPED_TRACE(row.name);
        Window w;
        w.DropAndWait({QString::fromStdString(Product(dir, std::string("first-") + row.name + ".hdf", row.size))});
        EXPECT_EQ(w.form.Zoom(), (TZoom{1, 1}));
        EXPECT_EQ(w.VerticalScroll(), row.top);
        EXPECT_EQ(w.HorizontalScroll(), (row.width - w.form.ScrollBoxDisplay->width()) / 2);
    }
}
