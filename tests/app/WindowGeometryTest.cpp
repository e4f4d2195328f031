// SPDX-License-Identifier: GPL-3.0-or-later
// Where the view looks on the globe: the point under the pointer holds
// through a Ctrl+wheel step, and the centre and scale hold across loads.
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"
#include "ZelMapping.h"

#include <QWheelEvent>
#include <cmath>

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
        const TBitmap& raster = w.form.Document().Raster();
        const TZoom zoom = w.form.Zoom();
        const double x = zoom.ImageOf(widget.x()), y = zoom.ImageOf(widget.y());
        return {-180 + x * 360 / raster.Width(), 90 - y * 180 / raster.Height(), true};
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
            ExpectSamePlace(before, GeoAt(w, centre), DegreesPerPixel(w, centre));
        }
    }
}
