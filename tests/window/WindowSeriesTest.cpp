// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesPanel.h"
#include "ValueText.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>

using namespace quorin;

namespace {

// A 9 km float product of one day whose neighbouring cells all differ.
void WriteFloatPattern(const std::string& path)
{
    constexpr int Rows = 2160, Columns = 4320;
    std::vector<std::uint8_t> cells;
    cells.reserve(std::size_t(Rows) * Columns * 4);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            AppendBigEndianFloat(cells, 0.01f * float(PatternIndex(r, c) % 5000 + 1));
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
}

// A window showing that product, under a name that carries its day.
struct SeriesWindow : Window {
    SeriesWindow()
    {
        product = dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
        WriteFloatPattern(product);
        DropAndWait({QString::fromStdString(product)});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString() << reasons.join(" / ").toStdString();
        EXPECT_NE(form.Document().Model(), nullptr);
    }
    void Mouse(QEvent::Type type, QPoint widget, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, QPointF(widget), form.ImageDisplay->mapToGlobal(QPointF(widget)), button, buttons,
                          modifiers);
        QCoreApplication::sendEvent(form.ImageDisplay, &event);
    }
    void Leave()
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(form.ImageDisplay, &leave);
    }
    // The middle of the part of the view on screen.
    QPoint Middle() const { return form.ImageDisplay->VisiblePart().center(); }
    // The read-out's text of the cell under the pointer.
    QString ValueShown() const { return form.StatusPanel2->text(); }
    // The value the panel read, as the read-out writes it; "" without a panel.
    QString SeriesValue()
    {
        SeriesPanel* panel = form.SeriesDisplay;
        if (!panel || !panel->isVisible())
            return {};
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->Reading(); }, 60000));
        if (panel->Series().Values.size() != 1 || !panel->Series().Values[0].Value)
            return "no value";
        return QString::fromStdString(CellValueText(*form.Document().Model(), *panel->Series().Values[0].Value));
    }
    TempDir dir;
    std::string product;
};

} // namespace

// A Ctrl+click reads the series of the cell it lands on, in the native view
// and in a reprojected one: the value the panel plots is the one the
// read-out shows there. A plain click, or a drag, never opens the panel,
// and a drag with Ctrl held does not pan.
TEST(WindowSeries, ACtrlClickOpensThePanelForTheClickedCell)
{
    struct Case {
        const char* name;
        TViewPreset preset;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"native view", TViewPreset::Equirectangular, Qt::ControlModifier, true},
        {"globe", TViewPreset::Globe, Qt::ControlModifier, true},
        {"plain click", TViewPreset::Equirectangular, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesWindow w;
        w.form.SetPreset(c.preset);
        const QPoint at = w.Middle();
        w.MoveMouse(at.x(), at.y());
        const QString shown = w.ValueShown();
        ASSERT_FALSE(shown.isEmpty());
        const QPoint scroll = w.Scroll();
        w.Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, c.modifiers);
        w.Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, c.modifiers);
        EXPECT_EQ(w.SeriesValue(), c.opens ? shown : QString());
        if (c.opens) {
            EXPECT_TRUE(w.form.SeriesDisplay->LabelPoint->text().startsWith("Series at "));
            EXPECT_EQ(w.form.SeriesDisplay->Request().Variable, w.form.Document().Model()->Variable);
        }
        EXPECT_EQ(w.Scroll(), scroll);
    }

    SeriesWindow w;
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(2000);
    const QPoint scroll = w.Scroll();
    w.Mouse(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    w.Mouse(QEvent::MouseMove, {170, 210}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    w.Mouse(QEvent::MouseButtonRelease, {170, 210}, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(w.Scroll(), scroll) << "a Ctrl+click is a pick, not the start of a drag";
}

// View > Series at Pointer: off until a product is shown; from the menu,
// which takes the pointer off the view, the last cell it was over; with
// its key, the cell under it; before the pointer was ever over the map, a
// message instead of a panel.
TEST(WindowSeries, SeriesAtPointerReadsTheCellUnderThePointer)
{
    {
        Window w;
        EXPECT_FALSE(w.form.MenuViewSeries->isEnabled());
    }
    struct Case {
        const char* name;
        bool pointed;
        std::function<void(SeriesWindow&)> ask;
    };
    const std::vector<Case> cases = {
        {"menu after the pointer left the view", true,
         [](SeriesWindow& w) {
             w.Leave();
             w.form.MenuViewSeries->trigger();
         }},
        {"Ctrl+T over the view", true,
         [](SeriesWindow& w) {
             w.Activate();
             QTest::keyClick(w.form.ImageDisplay, Qt::Key_T, Qt::ControlModifier);
         }},
        {"menu before the pointer was over the map", false, [](SeriesWindow& w) { w.form.MenuViewSeries->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesWindow w;
        EXPECT_TRUE(w.form.MenuViewSeries->isEnabled());
        QString shown;
        if (c.pointed) {
            const QPoint at = w.Middle();
            w.MoveMouse(at.x(), at.y());
            shown = w.ValueShown();
            ASSERT_FALSE(shown.isEmpty());
        }
        c.ask(w);
        EXPECT_EQ(w.SeriesValue(), shown);
        EXPECT_EQ(w.messages.size(), c.pointed ? 0 : 1);
    }
}

// A folder of one dated product is a sequence of that product: the panel
// plots it, not the file opened before it.
TEST(WindowSeries, AFolderOfOneProductPlotsThatProduct)
{
    SeriesWindow w;
    const std::filesystem::path folder = w.dir.Path() / "june";
    std::filesystem::create_directory(folder);
    const std::string june = (folder / "A2003152.L3m_DAY_CHL_chlor_a_9km").string();
    WriteFloatPattern(june);
    w.DropAndWait({QString::fromStdString(folder.string())});
    ASSERT_EQ(w.form.CurrentSequence().Entries.size(), 1u);
    const QPoint at = w.Middle();
    w.MoveMouse(at.x(), at.y());
    w.form.MenuViewSeries->trigger();
    ASSERT_NE(w.form.SeriesDisplay, nullptr);
    const TProductSequence& plotted = w.form.SeriesDisplay->Request().Sequence;
    ASSERT_EQ(plotted.Entries.size(), 1u);
    EXPECT_EQ(plotted.Entries[0].Path, june);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.SeriesDisplay->Reading(); }, 60000));
}
