// SPDX-License-Identifier: GPL-3.0-or-later
// The view of the window: zoom and panning of the product's own grid, the
// read-out at every zoom and scroll position, and the reprojected views.
#include "Bitmap.h"
#include "LegendOverlay.h"
#include "NativeGraticuleOverlay.h"
#include "PointerReadout.h"
#include "ProductFixture.h"
#include "ProjectedView.h"
#include "TempDir.h"
#include "ValueText.h"
#include "WindowFixture.h"
#include "ZelMapping.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstring>

using namespace quorin;

namespace {

// The position text of a pixel of the 9 km grid.
QString PositionOf(int x, int y)
{
    TMapping mapping;
    mapping.SetKind(pkCylEquidistantFull);
    mapping.SetHeight(2160);
    mapping.SetWidth(4320);
    float lon = 0, lat = 0;
    EXPECT_TRUE(mapping.PixelToGeo(x, y, lon, lat));
    return QString::fromStdString(PositionText(lat, lon));
}

void Wheel(Window& w, QPoint widget, int delta)
{
    QWheelEvent wheel(QPointF(widget), w.form.ImageDisplay->mapToGlobal(QPointF(widget)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.form.ImageDisplay, &wheel);
}

void Press(Window& w, QEvent::Type type, QPoint widget, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(widget), w.form.ImageDisplay->mapToGlobal(QPointF(widget)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w.form.ImageDisplay, &event);
}

} // namespace

TEST(WindowView, ThePixelUnderThePointerAtEveryZoom)
{
    PatternWindow w;
    struct Case {
        TZoom zoom;
        QPoint scroll;
    };
    const Case cases[] = {{{1, 8}, {0, 0}}, {{1, 3}, {40, 10}}, {{1, 1}, {1234, 567}}, {{4, 1}, {5001, 3003}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom.Num) + "/" + std::to_string(c.zoom.Den));
        w.form.SetZoom(c.zoom);
        EXPECT_EQ(w.form.ImageDisplay->size(), QSize(c.zoom.ScreenLength(4320), c.zoom.ScreenLength(2160)));
        w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(c.scroll.x());
        w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(c.scroll.y());
        const QPoint area(101, 57);
        w.MoveMouseInArea(area);
        const QPoint widget = area - w.form.ImageDisplay->pos();
        const int x = c.zoom.ImagePixel(widget.x()), y = c.zoom.ImagePixel(widget.y());
        EXPECT_EQ(w.Panel0(), PositionOf(x, y));
        EXPECT_EQ(w.form.StatusPanel2->text().toStdString(), w.form.Document().ValueText(x, y));
        EXPECT_EQ(w.form.StatusPanel2->text().toStdString(),
                  CellValueText(*w.form.Document().Model(), w.form.Document().Model()->ValueAt(y, x)));
    }
}

TEST(WindowView, TheReadoutFollowsScrollingAndZooming)
{
    PatternWindow w;
    w.form.SetZoom({1, 1});
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(1000);
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(500);
    const QPoint area(60, 40);
    w.MoveMouseInArea(area);
    EXPECT_EQ(w.Panel0(), PositionOf(1060, 540));

    // The pointer stays; the picture moves under it.
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(1100);
    EXPECT_EQ(w.Panel0(), PositionOf(1160, 540));
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(450);
    EXPECT_EQ(w.Panel0(), PositionOf(1160, 490));

    // Ctrl+wheel zooms about the pointer: the same pixel stays under it.
    Wheel(w, area - w.form.ImageDisplay->pos(), 120);
    EXPECT_EQ(w.form.Zoom(), (TZoom{3, 2}));
    EXPECT_EQ(w.Panel0(), PositionOf(1160, 490));
    Wheel(w, area - w.form.ImageDisplay->pos(), 240);
    EXPECT_EQ(w.form.Zoom(), (TZoom{3, 1}));
    EXPECT_EQ(w.Panel0(), PositionOf(1160, 490));

    // Zoom Out keeps the middle of the view; the text follows the pixel that
    // is now under the pointer.
    w.form.MenuViewZoomOut->trigger();
    EXPECT_EQ(w.form.Zoom(), (TZoom{2, 1}));
    const QPoint widget = area - w.form.ImageDisplay->pos();
    EXPECT_EQ(w.Panel0(), PositionOf(widget.x() / 2, widget.y() / 2));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.form.ImageDisplay, &leave);
    EXPECT_EQ(w.Panel0(), "");
    EXPECT_EQ(w.Panel1(), "");
    EXPECT_EQ(w.form.StatusPanel2->text(), "");
}

TEST(WindowView, DraggingAndKeysPan)
{
    PatternWindow w;
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(2000);
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(1000);
    Press(w, QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
    Press(w, QEvent::MouseMove, {170, 210}, Qt::LeftButton);
    Press(w, QEvent::MouseButtonRelease, {170, 210}, Qt::NoButton);
    EXPECT_EQ(w.Scroll(), QPoint(2030, 990)) << "the picture follows the pointer";

    QScrollBar* across = w.form.ScrollBoxDisplay->horizontalScrollBar();
    QScrollBar* down = w.form.ScrollBoxDisplay->verticalScrollBar();
    struct Case {
        Qt::Key key;
        QPoint expected;
    };
    const QPoint start(2030, 990);
    const Case cases[] = {
        {Qt::Key_Right, start + QPoint(across->singleStep(), 0)},
        {Qt::Key_Left, start - QPoint(across->singleStep(), 0)},
        {Qt::Key_Down, start + QPoint(0, down->singleStep())},
        {Qt::Key_Up, start - QPoint(0, down->singleStep())},
        {Qt::Key_PageDown, start + QPoint(0, down->pageStep())},
        {Qt::Key_PageUp, start - QPoint(0, down->pageStep())},
        {Qt::Key_Home, QPoint(0, 0)},
        {Qt::Key_End, QPoint(across->maximum(), down->maximum())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(start.x());
        w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(start.y());
        QTest::keyClick(w.form.ImageDisplay, c.key);
        EXPECT_EQ(w.Scroll(), c.expected);
    }
}

TEST(WindowView, FitShowsTheWholeGridAndActualPixelsGoesBack)
{
    PatternWindow w;
    w.form.MenuViewFit->trigger();
    const QSize area = w.form.ScrollBoxDisplay->maximumViewportSize();
    EXPECT_LE(w.form.ImageDisplay->width(), area.width());
    EXPECT_LE(w.form.ImageDisplay->height(), area.height());
    EXPECT_TRUE(w.form.ImageDisplay->width() >= area.width() - 1 || w.form.ImageDisplay->height() >= area.height() - 1);
    EXPECT_EQ(w.form.Document().Raster().Width(), 4320) << "the raster itself is not scaled";
    w.form.MenuViewActual->trigger();
    EXPECT_EQ(w.form.ImageDisplay->size(), QSize(4320, 2160));
    EXPECT_FALSE(w.form.MenuViewActual->isEnabled());
}

TEST(WindowView, TheZoomedPictureShowsTheNamedPixels)
{
    PatternWindow w;
    w.form.SetZoom({1, 3});
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(0);
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(0);
    const QImage shown = w.form.ImageDisplay->grab(QRect(0, 0, 50, 40)).toImage().convertToFormat(QImage::Format_RGB888);
    const TBitmap& raster = w.form.Document().Raster();
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 50; x += 7) {
            const TColor want = raster.Pixel(x * 3, y * 3);
            ASSERT_EQ(RGBColour(shown.pixelColor(x, y).red(), shown.pixelColor(x, y).green(), shown.pixelColor(x, y).blue()), want)
                << x << "," << y;
        }
}

TEST(WindowView, AReprojectedViewShowsTheModelsCellsThroughTheEngine)
{
    PatternWindow w;
    w.form.resize(700, 500);
    QTest::qWait(20);
    for (const TViewPreset preset : {TViewPreset::Globe, TViewPreset::PolarSouth, TViewPreset::Mercator}) {
        SCOPED_TRACE(PresetInfo(preset).Name);
        w.form.SetPreset(preset);
        EXPECT_TRUE(w.form.ImageDisplay->Projected());
        w.form.ImageDisplay->EnsurePicture();
        const TBitmap& picture = w.form.ImageDisplay->Picture();
        const QRect part = w.form.ImageDisplay->PictureRect();
        ASSERT_FALSE(part.isEmpty());
        TMapping mapping = w.form.ViewMapping();
        const TProductModel& model = *w.form.Document().Model();
        const TCellColours colours{w.form.Document().Scale(), w.form.Document().Display()};
        int compared = 0;
        // Above the legend, which is drawn into the bottom of the view.
        for (int y = 0; y < picture.Height() - 110; y += 9)
            for (int x = 0; x < picture.Width(); x += 11) {
                const int vx = x + part.x(), vy = y + part.y();
                float lon = 0, lat = 0;
                std::int32_t row = 0, column = 0;
                TColourEntry want{0, 0, 0};
                if (mapping.PixelToGeo(vx, vy, lon, lat) && model.CellAt(lat, lon, row, column))
                    want = CellColour(model, colours, row, column);
                ASSERT_EQ(std::memcmp(picture.ScanLine(y) + 3 * x, &want, 3), 0) << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 1000);

        // The read-out over a pixel of the map: its position and its cell.
        const QPoint widget(part.x() + part.width() / 2 + 13, part.y() + part.height() / 2 - 21);
        w.MoveMouse(widget.x(), widget.y());
        float lon = 0, lat = 0;
        std::int32_t row = 0, column = 0;
        ASSERT_TRUE(mapping.PixelToGeo(widget.x(), widget.y(), lon, lat));
        ASSERT_TRUE(model.CellAt(lat, lon, row, column));
        EXPECT_EQ(w.Panel0().toStdString(), PositionText(lat, lon));
        EXPECT_EQ(w.form.StatusPanel2->text().toStdString(), CellValueText(model, model.ValueAt(row, column)));
        EXPECT_FALSE(w.Panel1().isEmpty()) << "the pixel's colour stands for a concentration";
    }
    w.form.SetPreset(TViewPreset::Equirectangular);
    EXPECT_FALSE(w.form.ImageDisplay->Projected());
    EXPECT_EQ(w.form.ImageDisplay->size(), QSize(4320, 2160));
}

TEST(WindowView, AGlobeTurnsWhenDraggedAndCentresOnADoubleClick)
{
    PatternWindow w;
    w.form.SetPreset(TViewPreset::Globe);
    const QPoint middle = w.form.ImageDisplay->rect().center();
    const double lon0 = w.form.ViewSpec().CentreLon, lat0 = w.form.ViewSpec().CentreLat;
    Press(w, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Press(w, QEvent::MouseMove, middle + QPoint(40, 30), Qt::LeftButton);
    Press(w, QEvent::MouseButtonRelease, middle + QPoint(40, 30), Qt::NoButton);
    EXPECT_LT(w.form.ViewSpec().CentreLon, lon0) << "dragged east, the globe shows what lies west";
    EXPECT_GT(w.form.ViewSpec().CentreLat, lat0) << "dragged down, what lies north";
    EXPECT_EQ(w.Scroll(), QPoint(0, 0)) << "turning is no scrolling";

    const QPoint target = middle + QPoint(-50, 35);
    TMapping mapping = w.form.ViewMapping();
    float lon = 0, lat = 0;
    ASSERT_TRUE(mapping.PixelToGeo(target.x(), target.y(), lon, lat));
    QTest::mouseDClick(w.form.ImageDisplay, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_FLOAT_EQ(float(w.form.ViewSpec().CentreLon), lon);
    EXPECT_FLOAT_EQ(float(w.form.ViewSpec().CentreLat), lat);
}

TEST(WindowView, TheGraticuleComesAndGoesWithoutChangingTheCells)
{
    // The native view's graticule is drawn over the picture at the screen's
    // resolution, not into it.
    PatternWindow w;
    const TBitmap& raster = w.form.Document().Raster();
    const auto bytes = [&] { return std::vector<std::uint8_t>(raster.Bits(), raster.Bits() + raster.Stride() * raster.Height()); };
    const std::vector<std::uint8_t> before = bytes();
    w.form.MenuViewGraticule->trigger();
    EXPECT_TRUE(w.form.Document().Graticule());
    EXPECT_TRUE(w.form.GraticuleDisplay->isVisible());
    EXPECT_FALSE(w.form.GraticuleDisplay->Lines().empty());
    EXPECT_EQ(bytes(), before);
    w.form.MenuViewGraticule->trigger();
    EXPECT_FALSE(w.form.GraticuleDisplay->isVisible());
    EXPECT_EQ(bytes(), before);
}

// At Fit every line of the native view is in sight and every label can be
// read: at the font's own size, on the map, clear of the legend and of each
// other. Zoomed in and scrolled, the labels follow the edge of the part in
// sight.
TEST(WindowView, TheNativeGraticuleIsWholeAndReadableAtEveryZoom)
{
    PatternWindow w;
    w.form.resize(1000, 700);
    w.form.MenuViewGraticule->trigger();
    struct Row {
        const char* name;
        bool fit;
        QPoint scroll;
        std::size_t meridians, parallels;
    };
    const Row rows[] = {
        {"fit", true, {}, 13, 9},
        {"actual pixels, scrolled into the middle", false, {1800, 700}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fit)
            w.form.MenuViewFit->trigger();
        else {
            w.form.MenuViewActual->trigger();
            w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(row.scroll.x());
            w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(row.scroll.y());
        }
        QTest::qWait(10);
        const NativeGraticuleOverlay& overlay = *w.form.GraticuleDisplay;
        std::size_t meridians = 0, parallels = 0;
        for (const auto& line : overlay.Lines())
            ++(line.Meridian ? meridians : parallels);
        if (row.fit) {
            // Meridians every 30 degrees from 180 W to 180 E; parallels at
            // 60 S to 60 N and the four dotted circles.
            EXPECT_EQ(meridians, row.meridians);
            EXPECT_EQ(parallels, row.parallels);
        } else {
            EXPECT_GT(meridians, 0u);
            EXPECT_GT(parallels, 0u);
        }
        const auto labels = overlay.Labels();
        EXPECT_GE(labels.size(), 2u);
        const QRectF sight = overlay.MapInSight();
        for (std::size_t i = 0; i < labels.size(); ++i) {
            SCOPED_TRACE(labels[i].Text.toStdString());
            EXPECT_TRUE(sight.contains(QRectF(labels[i].Box)));
            EXPECT_GE(labels[i].Box.height(), QFontMetrics(overlay.font()).height());
            EXPECT_FALSE(labels[i].Box.intersects(w.form.LegendDisplay->geometry()));
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].Box.intersects(labels[j].Box)) << labels[j].Text.toStdString();
        }
    }
    // The two "0°" labels, the equator's and the zero meridian's, both show.
    w.form.MenuViewFit->trigger();
    int zeros = 0;
    for (const auto& label : w.form.GraticuleDisplay->Labels())
        zeros += label.Text == QString("0") + QChar(0x00B0);
    EXPECT_EQ(zeros, 2);
}

TEST(WindowView, GraticuleLabelsNameTheirSide)
{
    const struct {
        bool meridian;
        double value;
        const char* text;
    } rows[] = {{true, 0, "0"}, {true, -30, "30W"}, {true, 150, "150E"}, {true, -180, "180"}, {true, 180, "180"},
                {false, 0, "0"}, {false, 60, "60N"}, {false, -30, "30S"}};
    for (const auto& row : rows) {
        QString want = QString(row.text);
        const int digits = int(want.size()) - ((want.back() >= 'A') ? 1 : 0);
        want.insert(digits, QChar(0x00B0));
        EXPECT_EQ(GraticuleLabelText(row.meridian, row.value), want) << row.text;
    }
}

// On a reprojected view the graticule is drawn into the picture: its labels
// keep clear of the legend shown over it, where they could not be read.
TEST(WindowView, ReprojectedGraticuleLabelsKeepClearOfTheLegend)
{
    PatternWindow w;
    w.form.resize(900, 700);
    QCoreApplication::processEvents();
    w.form.MenuViewGraticule->trigger();
    for (const TViewPreset preset : {TViewPreset::Globe, TViewPreset::Mercator}) {
        SCOPED_TRACE(PresetInfo(preset).Name);
        w.form.SetPreset(preset);
        w.form.FitToWindow();
        QCoreApplication::processEvents();
        w.form.ImageDisplay->EnsurePicture();
        const TBitmap& picture = w.form.ImageDisplay->Picture();
        const qreal ratio = w.form.ImageDisplay->PictureRatio();
        const QRect legend = w.form.LegendDisplay->geometry().translated(-w.form.ImageDisplay->pos() -
                                                                         w.form.ImageDisplay->PictureRect().topLeft());
        ASSERT_TRUE(w.form.LegendDisplay->isVisible());
        // The labels are white; no cell or line of the view is.
        int white = 0, whiteAnywhere = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const bool isWhite = picture.Pixel(x, y) == TColor(0xFFFFFF);
                whiteAnywhere += isWhite;
                white += isWhite && legend.contains(QPoint(int(x / ratio), int(y / ratio)));
            }
        EXPECT_GT(whiteAnywhere, 0) << "labels drawn";
        EXPECT_EQ(white, 0) << "label pixels under the legend";
    }
}
