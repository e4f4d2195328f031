// SPDX-License-Identifier: GPL-3.0-or-later
// The window's jobs never keep its thread waiting: a job replaced or ended
// while its work has not yet come to ask for its cancel is left to end on
// its own, and what it brings then is dropped.
#include "../operations/WorkGate.h"
#include "NetCdfFixture.h"
#include "RegionPanel.h"
#include "SeriesPanel.h"
#include "TempDir.h"
#include "WindowFixture.h"

#include <QAction>
#include <QDockWidget>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// Two 1-degree days of a sequence, each of one value everywhere.
struct TwoDays {
    TwoDays()
    {
        folder = dir.Path() / "days";
        fs::create_directory(folder);
        for (const int day : {1, 2}) {
            nf::File file = nf::Grid(180, 360, {"chlor_a", NC_FLOAT, {}, std::vector<double>(180 * 360, Value(day)), {}});
            const std::string date = "2003-01-0" + std::to_string(day);
            file.Globals = {nf::Text("time_coverage_start", date + "T00:00:00Z"),
                            nf::Text("time_coverage_end", date + "T23:59:59Z")};
            nf::Write(Path(day), file);
        }
    }
    static double Value(int day) { return day == 1 ? 0.5 : 2.0; }
    std::string Path(int day) const { return (folder / ("2003-01-0" + std::to_string(day) + ".nc")).string(); }

    TempDir dir;
    fs::path folder;
};

struct JobsWindow : Window {
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
    {
        QMouseEvent event(type, QPointF(at), form.ImageDisplay->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(form.ImageDisplay, &event);
    }
    void ShiftDrag(QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    }
    // The series of the cell under a point of the view.
    void CtrlClick(QPoint at)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    }
    QPoint Inside(int dx, int dy) const { return form.ImageDisplay->VisiblePart().center() + QPoint(dx, dy); }
};

} // namespace

// While a region's figures, a series or a comparison waits at the gate, a
// step of the sequence (and, for the series, a new point) returns with the
// next day shown and the held work still held: nothing waited for it. Once
// released, the held work's result is dropped and the current one shows.
TEST(WindowJobs, AStepWhileAJobIsHeldReturnsAtOnceAndItsResultIsDropped)
{
    const TwoDays days;
    struct Case {
        const char* name;
        std::function<void(JobsWindow&, TWorkGate&)> start;   // a job held at the gate
        std::function<void(JobsWindow&)> replace;             // after the step; may be empty
        int held;                                             // works held after both
        std::function<void(JobsWindow&)> check;               // once all have ended
    };
    const std::vector<Case> cases = {
        {"a region's figures",
         [](JobsWindow& w, TWorkGate& gate) {
             w.form.RegionDisplay->StartThread = gate.Start();
             w.ShiftDrag(w.Inside(-30, -20), w.Inside(30, 20));
         },
         {}, 2, // the region's figures for the new day are asked for too
         [](JobsWindow& w) {
             ASSERT_TRUE(w.form.RegionDisplay->Result());
             EXPECT_GT(w.form.RegionDisplay->Result()->Statistics.Valid, 0u);
             EXPECT_EQ(w.form.RegionDisplay->Result()->Statistics.Mean, TwoDays::Value(2));
         }},
        {"a series",
         [](JobsWindow& w, TWorkGate& gate) {
             // The panel is made by the first series, then the next waits.
             w.CtrlClick(w.Inside(0, 0));
             ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.SeriesDisplay && !w.form.SeriesDisplay->Reading(); },
                                         60000));
             w.form.SeriesDisplay->StartThread = gate.Start();
             w.CtrlClick(w.Inside(-20, 0));
         },
         [](JobsWindow& w) { w.CtrlClick(w.Inside(20, 0)); }, 2,
         [](JobsWindow& w) {
             const SeriesPanel& panel = *w.form.SeriesDisplay;
             EXPECT_FALSE(panel.Cancelled());
             ASSERT_EQ(panel.Series().Values.size(), 2u) << "the held series added nothing";
             EXPECT_EQ(panel.Series().Values[0].Value, TwoDays::Value(1));
             EXPECT_EQ(panel.Series().Values[1].Value, TwoDays::Value(2));
             // Of the cell at the last point asked.
             EXPECT_LE(std::abs(panel.Series().Values[0].CellLongitude - panel.Request().Longitude), 0.5);
         }},
        {"a comparison",
         [&days](JobsWindow& w, TWorkGate& gate) {
             w.form.StartJobThread = gate.Start();
             ASSERT_TRUE(w.form.CompareWith(QString::fromStdString(days.Path(2))));
         },
         {}, 1, // the step ends the comparison
         [](JobsWindow& w) {
             EXPECT_FALSE(w.form.ComparisonRunning());
             EXPECT_FALSE(w.form.Comparing()) << "the comparison of the day before shows";
             EXPECT_FALSE(w.form.ComparisonPanel->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JobsWindow w;
        w.DropAndWait({QString::fromStdString(days.folder.string())});
        ASSERT_EQ(w.form.CurrentSequence().Entries.size(), 2u);
        w.Activate();
        TWorkGate gate;
        c.start(w, gate);
        ASSERT_TRUE(gate.WaitForHeld(1));

        // What Page Down does; the series panel has the keyboard now.
        w.form.StepSequence(1);
        w.WaitForLoad();
        EXPECT_EQ(w.form.windowTitle().toStdString(), "Quorin - 2003-01-02.nc");
        if (c.replace)
            c.replace(w);
        EXPECT_FALSE(gate.GaveUp()) << "the window waited for a held work";
        EXPECT_TRUE(gate.WaitForHeld(c.held)) << "every work is held at once";
        EXPECT_FALSE(gate.GaveUp());

        gate.Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate.Ended() == c.held; }, 60000));
        // What the ended works told is handled.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !w.form.RegionDisplay->Computing() && !w.form.ComparisonRunning() &&
                       !(w.form.SeriesDisplay && w.form.SeriesDisplay->Reading());
            },
            60000));
        QCoreApplication::processEvents();
        c.check(w);
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
    }
}
