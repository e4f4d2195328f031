// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFixture.h"
#include "RegionOverlay.h"
#include "RegionPanel.h"
#include "RegionSelection.h"
#include "ViewPresets.h"
#include "WindowFixture.h"
#include <QFontMetrics>
#include <QScrollBar>
#include "ZelMapping.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

using namespace quorin;

namespace {

// The mouse of a person drawing regions on a window.
template <class Base>
struct RegionMouse : Base {
    using Base::form;
    void Mouse(QEvent::Type type, QPoint widget, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(widget), form.ImageDisplay->mapToGlobal(QPointF(widget)), button, buttons,
                          modifiers);
        QCoreApplication::sendEvent(form.ImageDisplay, &event);
    }
    void ShiftDrag(QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    }
    void Click(QPoint at)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void DoubleClick(QPoint at)
    {
        Click(at);
        Mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    // The panel's figures once worked out.
    QString Figures()
    {
        RegionPanel* panel = form.RegionDisplay;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->Computing(); }, 60000));
        return panel->Figures->toPlainText();
    }
    const TCellSelection& Selection()
    {
        Figures();
        static const TCellSelection none;
        const TWindowRegion* region = form.CurrentRegion();
        EXPECT_NE(region, nullptr);
        if (!region || !region->Selection)
            return none;
        return *region->Selection;
    }
    const TProductModel& Model() { return *form.Document().Model(); }
};

// The 9 km pattern product, whose cells all differ.
using RegionWindow = RegionMouse<PatternWindow>;

// A half-degree netCDF grid: few enough cells to project every one of them
// for the test.
struct SmallGridWindow : Window {
    SmallGridWindow()
    {
        namespace nf = ncfixture;
        std::vector<double> values(360 * 720);
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = 0.01 + double(k % 997) * 0.01;
        product = dir.File("small.nc");
        nf::Write(product, nf::Grid(360, 720, {"chlor_a", NC_FLOAT, {}, values, {}}));
        DropAndWait({QString::fromStdString(product)});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    }
    TempDir dir;
    std::string product;
};

// The cells whose centres a view shows inside a shape, visiting every cell
// of the grid: forward through the view's mapping, off the hidden side and
// within the part of the plane that shows the world once.
std::vector<std::pair<int, int>> CellsShownIn(const TProductModel& model, TMapping mapping,
                                              const std::function<bool(double, double)>& inside)
{
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < model.Rows; ++r)
        for (int c = 0; c < model.Columns; ++c) {
            double lat = 0, lon = 0;
            model.CellCentre(r, c, lat, lon);
            float x = 0, y = 0;
            if (mapping.GeoToPixelF(float(lon), float(lat), x, y) && std::isfinite(x) && std::isfinite(y) &&
                WithinWorldOnce(mapping, std::int32_t(std::lround(x)), std::int32_t(std::lround(y))) && inside(x, y))
                cells.emplace_back(r, c);
        }
    return cells;
}

// The cosine of the great-circle arc from the view's centre to a place.
double CosArcFromCentre(const TMapping& mapping, double lat, double lon)
{
    const double d = std::numbers::pi / 180;
    return std::sin(mapping.FCentreLat * d) * std::sin(lat * d) +
           std::cos(mapping.FCentreLat * d) * std::cos(lat * d) * std::cos((lon - mapping.FCentreLon) * d);
}

std::vector<std::pair<int, int>> CellsOf(const TCellSelection& selection)
{
    std::vector<std::pair<int, int>> cells;
    for (int r = 0; r < selection.Rows(); ++r)
        for (const TColumnSpan& span : selection.RowSpans(r))
            for (int c = span.First; c < span.End; ++c)
                cells.emplace_back(r, c);
    return cells;
}

// Even-odd, as a person's polygon is filled.
bool InPolygon(const std::vector<QPointF>& corners, double x, double y)
{
    bool inside = false;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const QPointF& a = corners[i];
        const QPointF& b = corners[(i + 1) % corners.size()];
        if ((a.y() > y) != (b.y() > y) && x < a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()))
            inside = !inside;
    }
    return inside;
}

} // namespace

// In the native view a Shift+drag is a box of latitude and longitude over
// the pixels it covers: the cells whose centres it holds, counted in the
// panel as --info --region counts them; the view does not pan.
TEST(WindowRegion, AShiftDragOnTheNativeViewIsABoxOfItsCells)
{
    RegionWindow w;
    const QRect visible = w.form.ImageDisplay->VisiblePart();
    const QPoint from = visible.topLeft() + QPoint(40, 30), to = from + QPoint(90, 60);
    const QPoint scroll = w.Scroll();
    w.ShiftDrag(from, to);
    EXPECT_EQ(w.Scroll(), scroll);
    const QString figures = w.Figures();
    const TWindowRegion* region = w.form.CurrentRegion();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->Box);

    // The grid is 4320 x 2160 cells over the globe; the pixels from..to
    // cover image pixels from / zoom to (to + 1) / zoom.
    const double zoom = w.form.Zoom().Factor();
    const auto lonOf = [&](double x) { return -180 + x / zoom * 360.0 / 4320; };
    const auto latOf = [&](double y) { return 90 - y / zoom * 180.0 / 2160; };
    EXPECT_NEAR(region->Box->West, lonOf(from.x()), 1e-9);
    EXPECT_NEAR(region->Box->East, lonOf(to.x() + 1), 1e-9);
    EXPECT_NEAR(region->Box->North, latOf(from.y()), 1e-9);
    EXPECT_NEAR(region->Box->South, latOf(to.y() + 1), 1e-9);
    const auto centresWithin = [](double first, double end) {
        return std::int64_t(std::ceil(end - 0.5)) - std::int64_t(std::ceil(first - 0.5)) +
               (end - 0.5 == std::ceil(end - 0.5) ? 1 : 0);
    };
    const std::int64_t columns = centresWithin(from.x() / zoom, (to.x() + 1) / zoom);
    const std::int64_t rows = centresWithin(from.y() / zoom, (to.y() + 1) / zoom);
    EXPECT_TRUE(figures.startsWith("Region: ")) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QString("\nCells: %1\n").arg(columns * rows))) << figures.toStdString();
    EXPECT_TRUE(w.form.RegionDisplay->isVisible());
}

// On a reprojected view the region is exactly the cells whose centres the
// view shows inside the rectangle: a box inside the disc, one over the
// globe's edge, one holding the pole, one across the antimeridian (so
// reaching both ends of the grid's rows), and one on the Lambert cone.
TEST(WindowRegion, AShiftDragOnAReprojectedViewTakesTheCellsShownInside)
{
    struct Case {
        const char* name;
        TViewPreset preset;
        // The centre the arrow keys turn a globe to, five degrees a key,
        // then the band, as thousandths of the view.
        double centreLon, centreLat;
        QRect band;
        bool bothEnds;
        // Whether the band reaches past where the engine's forward stops
        // short of the globe's limb.
        bool limb;
    };
    const std::vector<Case> cases = {
        {"inside the disc", TViewPreset::Globe, 0, 0, {450, 420, 150, 120}, false, false},
        {"over the edge", TViewPreset::Globe, 0, 0, {300, -50, 400, 200}, false, true},
        {"holding the pole", TViewPreset::Globe, 60, 60, {400, 80, 200, 250}, true, true},
        {"across the antimeridian", TViewPreset::Globe, 180, 0, {350, 350, 300, 300}, true, false},
        {"on the cone", TViewPreset::LambertConic, 0, 0, {300, 300, 400, 300}, false, false},
    };
    RegionMouse<SmallGridWindow> w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.form.SetPreset(c.preset);
        const auto key = [&](Qt::Key k) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QCoreApplication::sendEvent(w.form.ScrollBoxDisplay, &press);
        };
        for (int k = 0; k < 80 && TurnsAboutCentre(c.preset); ++k) {
            const double east = std::remainder(c.centreLon - w.form.ViewSpec().CentreLon, 360.0);
            const double north = c.centreLat - w.form.ViewSpec().CentreLat;
            if (std::fabs(east) > 2.5)
                key(east > 0 ? Qt::Key_Right : Qt::Key_Left);
            else if (std::fabs(north) > 2.5)
                key(north > 0 ? Qt::Key_Up : Qt::Key_Down);
            else
                break;
        }
        const QRect visible = w.form.ImageDisplay->VisiblePart();
        const auto at = [&](QPoint share) {
            return visible.topLeft() + QPoint(visible.width() * share.x() / 1000, visible.height() * share.y() / 1000);
        };
        const QPoint from = at(c.band.topLeft()), to = at(c.band.topLeft() + QPoint(c.band.width(), c.band.height()));
        w.ShiftDrag(from, to);
        const TCellSelection& selection = w.Selection();
        const double left = std::min(from.x(), to.x()), right = std::max(from.x(), to.x());
        const double top = std::min(from.y(), to.y()), bottom = std::max(from.y(), to.y());
        // The view as it was when the band was drawn: the panel opening
        // beside it fits the view to what room is left.
        TMapping mapping = w.form.CurrentRegion()->Mapping;
        const auto inBand = [&](double x, double y) { return left <= x && x <= right && top <= y && y <= bottom; };
        const auto expected = CellsShownIn(w.Model(), mapping, inBand);
        ASSERT_FALSE(expected.empty());
        const auto taken = CellsOf(selection);
        // Every cell the engine's forward places in the band is taken; the
        // others taken lie beyond the forward's reach, on the globe's near
        // side, where the view draws the world.
        EXPECT_TRUE(std::includes(taken.begin(), taken.end(), expected.begin(), expected.end()));
        std::vector<std::pair<int, int>> beyond;
        std::set_difference(taken.begin(), taken.end(), expected.begin(), expected.end(), std::back_inserter(beyond));
        EXPECT_EQ(!beyond.empty(), c.limb);
        for (const auto& [r, col] : beyond) {
            double lat = 0, lon = 0;
            w.Model().CellCentre(r, col, lat, lon);
            SCOPED_TRACE(testing::Message() << lat << ", " << lon);
            float x = 0, y = 0, placeLon = 0, placeLat = 0;
            EXPECT_FALSE(mapping.GeoToPixelF(float(lon), float(lat), x, y));
            EXPECT_GE(CosArcFromCentre(mapping, lat, lon), -1e-6);
            ASSERT_TRUE(CentreOnView(mapping, lat, lon, x, y));
            EXPECT_TRUE(inBand(x, y));
            EXPECT_TRUE(mapping.PixelToGeo(std::int32_t(std::lround(x)), std::int32_t(std::lround(y)), placeLon,
                                           placeLat));
        }
        EXPECT_FALSE(w.form.CurrentRegion()->Box);
        if (c.bothEnds) {
            EXPECT_EQ(selection.FirstColumn(), 0);
            EXPECT_EQ(selection.EndColumn(), 720);
        }
        EXPECT_TRUE(w.Figures().contains(QString("\nCells: %1\n").arg(taken.size())));
    }
}

// A polygon of clicked corners, closed by a double-click: the cells whose
// centres lie inside it on screen, by the even-odd rule (a bow tie's two
// halves). Its clicks never pan the view; it is drawn again from scratch
// after Esc.
TEST(WindowRegion, APolygonOfClickedCornersTakesTheCellsInside)
{
    RegionWindow w;
    const QRect visible = w.form.ImageDisplay->VisiblePart();
    const QPoint origin = visible.topLeft() + QPoint(30, 30);
    const std::vector<QPoint> corners = {origin, origin + QPoint(120, 70), origin + QPoint(120, 0),
                                         origin + QPoint(0, 70)};
    const QPoint scroll = w.Scroll();

    // Abandoned halfway by Esc: no region.
    w.form.ActionRegionPolygon->trigger();
    w.Click(corners[0]);
    w.Click(corners[1]);
    w.form.ActionCancelLoad->trigger();
    EXPECT_FALSE(w.form.DrawingPolygon());
    EXPECT_EQ(w.form.CurrentRegion(), nullptr);

    w.form.ActionRegionPolygon->trigger();
    ASSERT_TRUE(w.form.DrawingPolygon());
    for (std::size_t k = 0; k + 1 < corners.size(); ++k)
        w.Click(corners[k]);
    w.DoubleClick(corners.back());
    EXPECT_FALSE(w.form.DrawingPolygon());
    EXPECT_EQ(w.Scroll(), scroll);
    const TCellSelection& selection = w.Selection();

    // Each cell's centre on screen: the native view shows cell (r, c) over
    // zoom x zoom pixels from (c, r) times the zoom.
    const double zoom = w.form.Zoom().Factor();
    std::vector<QPointF> screen;
    for (const QPoint& corner : corners)
        screen.emplace_back(corner);
    std::vector<std::pair<int, int>> expected;
    for (int r = 0; r < 2160; ++r)
        for (int c = 0; c < 4320; ++c)
            if (InPolygon(screen, (c + 0.5) * zoom, (r + 0.5) * zoom))
                expected.emplace_back(r, c);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(CellsOf(selection), expected);
    EXPECT_TRUE(w.Figures().contains("Region: polygon drawn on the view")) << w.Figures().toStdString();
}

// Esc, or the panel's Clear Region, removes the region, its outline and
// its panel.
TEST(WindowRegion, EscapeAndClearRegionRemoveTheRegionAndItsPanel)
{
    struct Case { const char* name; bool escape; };
    for (const Case& c : std::vector<Case>{{"Esc", true}, {"Clear Region button", false}}) {
        SCOPED_TRACE(c.name);
        RegionWindow w;
        const QPoint from = w.form.ImageDisplay->VisiblePart().topLeft() + QPoint(20, 20);
        w.ShiftDrag(from, from + QPoint(40, 40));
        w.Figures();
        ASSERT_NE(w.form.CurrentRegion(), nullptr);
        EXPECT_TRUE(w.form.ActionClearRegion->isEnabled());
        if (c.escape)
            w.form.ActionCancelLoad->trigger();
        else
            w.form.RegionDisplay->ButtonClear->click();
        EXPECT_EQ(w.form.CurrentRegion(), nullptr);
        EXPECT_TRUE(w.form.RegionOutline->Outline().empty());
        EXPECT_FALSE(w.form.RegionDisplay->isVisible());
        EXPECT_FALSE(w.form.ActionClearRegion->isEnabled());
    }
}

// Save CSV writes the figures the panel shows, then a line a bin of the
// histogram, then the counts below and above its axis and of the missing
// cells; every valid cell is counted once among them.
TEST(WindowRegion, SaveCsvWritesTheFiguresAndTheHistogram)
{
    RegionWindow w;
    const QPoint from = w.form.ImageDisplay->VisiblePart().topLeft() + QPoint(20, 20);
    w.ShiftDrag(from, from + QPoint(60, 40));
    w.Figures();
    RegionPanel* panel = w.form.RegionDisplay;
    ASSERT_TRUE(panel->ButtonSave->isEnabled());
    const std::string path = w.dir.File("region.csv");
    panel->AskSaveFile = [&](const QString&) { return QString::fromStdString(path); };
    panel->ButtonSave->click();

    EXPECT_EQ(panel->LabelStatus->text(), "Saved region.csv");

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const TRegionStatistics& s = panel->Result()->Statistics;
    const QStringList figures = panel->FiguresText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), figures.size() + 4);
    // The figures line for line, "Label: a b" as "Label,a,b".
    EXPECT_TRUE(lines[0].startsWith("Region,\"")) << lines[0].toStdString();
    for (qsizetype k = 1; k < figures.size(); ++k) {
        const QString label = figures[k].section(':', 0, 0);
        EXPECT_EQ(lines[k].section(',', 0, 0), label);
        EXPECT_EQ(lines[k].section(',', 1), figures[k].section(": ", 1).replace(' ', ','));
    }
    EXPECT_EQ(lines[figures.size()], "bin low,bin high,count");
    const qsizetype bins = lines.size() - figures.size() - 4;
    EXPECT_EQ(bins, 40);
    std::uint64_t counted = 0;
    for (qsizetype k = 0; k < bins; ++k) {
        const QStringList fields = lines[figures.size() + 1 + k].split(',');
        ASSERT_EQ(fields.size(), 3);
        EXPECT_LT(fields[0].toDouble(), fields[1].toDouble());
        counted += fields[2].toULongLong();
    }
    const QStringList below = lines[lines.size() - 3].split(','), above = lines[lines.size() - 2].split(',');
    EXPECT_EQ(below[0], "below");
    EXPECT_EQ(above[0], "above");
    EXPECT_EQ(lines.back(), QString("missing,,%1").arg(s.Missing));
    EXPECT_EQ(counted + below[2].toULongLong() + above[2].toULongLong(), s.Valid);
}

// The figures are never cut off at the right: the panel is as wide as their
// longest line, or wraps them.
TEST(WindowRegion, TheFiguresShowWhole)
{
    RegionWindow w;
    const QPoint from = w.form.ImageDisplay->VisiblePart().topLeft() + QPoint(20, 20);
    w.ShiftDrag(from, from + QPoint(60, 40));
    w.Figures();
    QPlainTextEdit* figures = w.form.RegionDisplay->Figures;
    QCoreApplication::processEvents();
    const QFontMetrics metrics(figures->font());
    int widest = 0;
    for (const QString& line : figures->toPlainText().split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const bool fits = figures->viewport()->width() >= widest;
    EXPECT_TRUE(fits || figures->lineWrapMode() != QPlainTextEdit::NoWrap)
        << "longest line " << widest << " px in " << figures->viewport()->width() << " px";
    EXPECT_FALSE(figures->horizontalScrollBar()->isVisible());
}

// Another product shown works the same region out for it.
TEST(WindowRegion, AnotherProductTakesTheSameRegion)
{
    RegionWindow w;
    const QPoint from = w.form.ImageDisplay->VisiblePart().topLeft() + QPoint(20, 20);
    w.ShiftDrag(from, from + QPoint(50, 50));
    const QString before = w.Figures();
    const std::string other = w.dir.File("other-9km.hdf");
    {
        // The pattern again, shifted by a column: other values, the same cells.
        std::vector<std::uint8_t> cells;
        for (int r = 0; r < 2160; ++r)
            for (int c = 0; c < 4320; ++c)
                AppendBigEndian16(cells, PatternIndex(r, c + 1));
        WriteProduct(other, SmallThreshold + 1, 2502, cells);
    }
    w.DropAndWait({QString::fromStdString(other)});
    const QString after = w.Figures();
    EXPECT_EQ(before.section('\n', 0, 1), after.section('\n', 0, 1)); // the region and its cells
    EXPECT_NE(before, after);
    EXPECT_EQ(w.form.CurrentRegion()->Selection->Cells(), w.Selection().Cells());
}

// File > Export... of a region drawn on the map: the CSV lists the valid
// cells of the region and no other (a polygon's own, not its box's), and a
// box drawn on the native view cuts the netCDF file to its cells.
TEST(WindowRegion, ExportWritesTheCellsOfTheRegion)
{
    RegionWindow w;
    const QRect visible = w.form.ImageDisplay->VisiblePart();
    const QPoint origin = visible.topLeft() + QPoint(30, 30);
    w.form.ActionRegionPolygon->trigger();
    w.Click(origin);
    w.Click(origin + QPoint(120, 70));
    w.DoubleClick(origin + QPoint(0, 70));
    const TCellSelection& selection = w.Selection();
    const std::string csv = w.dir.File("region.csv");
    ASSERT_TRUE(w.form.ExportShownProduct(QString::fromStdString(csv)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.form.ExportingProduct(); }, 60000));
    ASSERT_TRUE(w.messages.isEmpty()) << w.messages.join("\n").toStdString();

    std::uint64_t valid = 0;
    for (std::int32_t row = selection.FirstRow(); row < selection.EndRow(); ++row)
        for (const TColumnSpan& span : selection.RowSpans(row))
            for (std::int32_t column = span.First; column < span.End; ++column)
                valid += w.Model().IsMissingCell(row, column) ? 0 : 1;
    QFile file(QString::fromStdString(csv));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(std::uint64_t(lines.size()), valid + 1);
    EXPECT_GT(valid, 0u);
    // Each line's cell is one of the polygon's.
    const TProductModel& model = w.Model();
    const double cell = 360.0 / model.Columns;
    for (qsizetype k = 1; k < lines.size(); k += 97) {
        const QStringList fields = lines[k].split(',');
        ASSERT_EQ(fields.size(), 3);
        const auto row = std::int32_t(std::floor((90 - fields[0].toDouble()) / cell));
        const auto column = std::int32_t(std::floor((fields[1].toDouble() + 180) / cell));
        EXPECT_TRUE(selection.Contains(row, column)) << lines[k].toStdString();
    }
}
