// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductFixture.h"
#include "WindowFixture.h"
#include "ExceptionReport.h"
#include "LegendOverlay.h"
#include "QuorinForm.h"
#include "RasterView.h"
#include "TempDir.h"

#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace quorin;

namespace {

// The file is one byte over the small threshold, which the tests below see shown as a 4320 by 2160
// picture. Tests that need several products pass names of their own, since the name ends up in the
// window title.
std::string SmallGridProduct(const TempDir& dir, const std::string& name = "product-9km.hdf")
{
    const std::string path = dir.File(name);
    WriteProduct(path, SmallThreshold + 1);
    return path;
}

} // namespace

TEST(MainWindow, StartsBlankWithoutArguments)
{
    Window w;
    w.WaitForStartup();
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
    EXPECT_FALSE(w.form.isMaximized());
    EXPECT_EQ(w.Panel0(), "");
    EXPECT_EQ(w.Panel1(), " Concentration values");
    // The blank raster is twice as wide and high as the one a small product gives, so a change of
    // size in later tests shows that a load took place.
    EXPECT_EQ(w.form.Document().Raster().Width(), 8640);
    EXPECT_EQ(w.form.Document().Raster().Height(), 4320);
    EXPECT_EQ(w.form.ImageDisplay->size(), QSize(8640, 4320));
    EXPECT_TRUE(w.form.LabelDecompress->isHidden());
    EXPECT_EQ(w.form.ImageDisplay->cursor().shape(), Qt::CrossCursor);
    EXPECT_FALSE(w.form.TimerStartup.isActive()) << "the start-up timer fires once";
}

TEST(MainWindow, AMissingStartupPathLoadsNothing)
{
    TempDir dir;
    Window w({QString::fromStdString(dir.File("missing.hdf")), "second"});
    w.WaitForStartup();
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
    EXPECT_FALSE(w.form.isMaximized());
    EXPECT_TRUE(w.messages.isEmpty());
}

// A start-up path that cannot be opened says why, as a failed open does.
TEST(MainWindow, AStartupFolderOrMissingPathIsReportedWithItsReason)
{
    TempDir dir;
    struct Case { std::string path; QString says; };
    const std::vector<Case> cases = {
        {dir.Path().string(), "is a folder"},
        {dir.File("missing.hdf"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QStringList reports;
        // The reporter is shared by the whole program and the replacement refers to the local
        // `reports`. It has to be put back before that list goes away, and before an ASSERT, which
        // returns from the test at once.
        const auto saved = ExceptionReport::Show;
        // Message and reason are joined, so the expected words may come in either.
        ExceptionReport::Show = [&](const QString& message, const QString& reason) { reports << message + "\n" + reason; };
        Window w({QString::fromStdString(c.path)});
        // The start-up timer has to fire before there is a load to wait for, so the two waits keep
        // this order.
        w.WaitForStartup();
        w.WaitForLoad();
        ExceptionReport::Show = saved;
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains(c.says)) << reports[0].toStdString();
        EXPECT_EQ(w.form.windowTitle(), "Quorin");
        EXPECT_FALSE(w.form.isMaximized());
    }
}

TEST(MainWindow, AStartupProductIsLoadedThenTheWindowIsMaximised)
{
    TempDir dir;
    struct Case { std::uint64_t size; int vertical; };
    // Each size is one byte past a threshold and brings its own starting scroll: 100 for the
    // smaller grid, 225 for the larger. Both rows write the same path, so the second product
    // replaces the first.
    for (const Case c : {Case{SmallThreshold + 1, 100}, Case{LargeThreshold + 1, 225}}) {
        const std::string path = dir.File("startup.hdf");
        WriteProduct(path, c.size);
        Window w({QString::fromStdString(path)});
        EXPECT_EQ(w.form.windowTitle(), "Quorin") << "nothing before the timer";
        w.WaitForStartup();
        w.WaitForLoad();
        // Maximising and the scrolling that follows are carried out by the event loop, so it gets
        // time to run before the state is read.
        QTest::qWait(50);
        EXPECT_EQ(w.form.windowTitle(), "Quorin - startup.hdf");
        EXPECT_TRUE(w.form.isMaximized());
        QTest::qWait(50);
        EXPECT_EQ(w.VerticalScroll(), c.vertical);
        const int width = w.form.Document().Raster().Width();
        // The picture is centred across the scroll box: 4320 pixels in a box 1000 wide would start
        // at (4320 - 1000) / 2 = 1660.
        EXPECT_EQ(w.HorizontalScroll(), (width - w.form.ScrollBoxDisplay->width()) / 2);
    }
}

TEST(MainWindow, DropsOfOneFileLoadItAndOfSeveralDoNothing)
{
    TempDir dir;
    const std::string first = SmallGridProduct(dir, "first.hdf");
    const std::string second = SmallGridProduct(dir, "second.hdf");
    Window w;
    // No load is expected from two files, so there is none to wait for; the title shows that
    // nothing was opened.
    w.Drop({QString::fromStdString(first), QString::fromStdString(second)});
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
    w.DropAndWait({QString::fromStdString(second)});
    EXPECT_EQ(w.form.windowTitle(), "Quorin - second.hdf");
    EXPECT_EQ(w.form.ImageDisplay->size(), QSize(4320, 2160));
}

TEST(MainWindow, ExceptionsFromALoadAreReportedAndTheWindowGoesOn)
{
    TempDir dir;
    QStringList reports;
    const auto saved = ExceptionReport::Show;
    ExceptionReport::Show = [&](const QString& message, const QString&) { reports << message; };
    Window w;
    const std::string good = SmallGridProduct(dir);
    // A good product goes first, so that the failed load has a title and a picture it could
    // wrongly replace.
    w.DropAndWait({QString::fromStdString(good)});
    w.DropAndWait({QString::fromStdString(dir.Path().string())});
    ExceptionReport::Show = saved;
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("is a folder")) << reports[0].toStdString();
    EXPECT_EQ(w.form.windowTitle(), "Quorin - product-9km.hdf") << "the product shown stays";
    EXPECT_EQ(w.form.ImageDisplay->size(), QSize(4320, 2160)) << "and so does its picture";
    EXPECT_EQ(w.form.ImageDisplay->cursor().shape(), Qt::CrossCursor) << "the wait cursor is gone";
    // Qt keeps override cursors on a stack for the whole application, so one left behind by the
    // failed load would still show over every widget.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w.DropAndWait({QString::fromStdString(SmallGridProduct(dir, "other-9km.hdf"))});
    EXPECT_EQ(w.form.windowTitle(), "Quorin - other-9km.hdf");
}

TEST(MainWindow, AStartupLoadThatRaisesIsReportedAndTheWindowKeepsItsSize)
{
    TempDir dir;
    const std::string empty = dir.File("empty.hdf");
    // The file exists but holds no bytes, so the failure comes when it is mapped and not from a
    // missing path.
    std::ofstream(empty).close();
    QStringList reports;
    const auto saved = ExceptionReport::Show;
    QStringList reasons;
    ExceptionReport::Show = [&](const QString& message, const QString& reason) {
        reports << message;
        reasons << reason;
    };
    Window w({QString::fromStdString(empty)});
    w.WaitForStartup();
    w.WaitForLoad();
    // Gives a wrongly requested maximise time to happen; without the wait the check below could
    // pass too early.
    QTest::qWait(50);
    ExceptionReport::Show = saved;
    EXPECT_EQ(reports, QStringList{"Couldn't create map"});
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_FALSE(reasons[0].isEmpty()) << "the reason goes with the message";
    EXPECT_FALSE(w.form.isMaximized());
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
}

namespace {
// Throws on whatever event it gets, so a single sendEvent is enough to raise from inside a
// handler.
struct Throwing : QObject {
    bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
};
} // namespace

TEST(Application, ReportsAnExceptionThatEscapesAHandler)
{
    QStringList reports;
    const auto saved = ExceptionReport::Show;
    ExceptionReport::Show = [&](const QString& message, const QString&) { reports << message; };
    Throwing target;
    QEvent event(QEvent::User);
    // sendEvent delivers at once through the application object's notify, which has to catch the
    // exception and return false. The report is therefore complete before the reporter is put
    // back.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &event));
    ExceptionReport::Show = saved;
    EXPECT_EQ(reports, QStringList{"handler failed"});
}

TEST(MainWindow, MessagesOfALoadAreShown)
{
    TempDir dir;
    const std::string path = dir.File("marker.hdf");
    WriteProduct(path, SmallThreshold + 1, 2501);
    Window w;
    w.DropAndWait({QString::fromStdString(path)});
    // Comparing the whole list also checks that the message comes once and alone. It arrives in
    // the window's messages, apart from the exception reports used above.
    EXPECT_EQ(w.messages, QStringList{"Unexpected data format"});
}

TEST(PointerReadout, FollowsTheMouseOverTheImage)
{
    TempDir dir;
    Window w;
    w.MoveMouse(100, 100);
    EXPECT_EQ(w.Panel0(), "") << "no position before a product";
    EXPECT_EQ(w.Panel1(), " Concentration values");

    w.DropAndWait({QString::fromStdString(SmallGridProduct(dir))});
    // The colours are painted straight into the raster on show, and the expected text follows
    // them: the value is read back from the pixel under the pointer, not from the product's cells.
    // Grey and black stand for no value and leave the panel empty.
    TBitmap& raster = w.form.Document().Raster();
    raster.SetPixel(10, 10, RGBColour(255, 51, 85));
    raster.SetPixel(11, 10, RGBColour(255, 85, 51));
    raster.SetPixel(12, 10, clGray);
    raster.SetPixel(13, 10, clBlack);
    struct Case { int x; const char* panel1; };
    const Case cases[] = {
        {10, "  Chlorophyll concentration 0.010 mg/cu.m"},
        {11, "  Chlorophyll concentration 60 mg/cu.m"},
        {12, ""},
        {13, ""},
    };
    for (const Case& c : cases) {
        w.MoveMouse(c.x, 10);
        EXPECT_EQ(w.Panel1(), c.panel1) << c.x;
        // The position is shown even where the pixel has no value, as at 12 and 13.
        EXPECT_TRUE(w.Panel0().startsWith("  Lat: ")) << w.Panel0().toStdString();
    }
    // The legend, shown apart from the map: its bar's first column carries
    // the low end of the ramp.
    const QRect bar = w.form.LegendDisplay->BarRect();
    // Half the bar's height down its first column, well away from the upper and lower edges.
    w.MoveMouseOver(w.form.LegendDisplay, bar.topLeft() + QPoint(0, bar.height() / 2));
    EXPECT_EQ(w.Panel1(), "  Chlorophyll concentration 0.010 mg/cu.m");
    // bottomLeft is the bar's last row, so 3 further down is just below the bar.
    w.MoveMouseOver(w.form.LegendDisplay, bar.bottomLeft() + QPoint(0, 3));
    EXPECT_EQ(w.Panel1(), "") << "the legend's background";

    // Back onto the pixel that reads 0.010, so that both panels hold text for the leave event to
    // clear.
    w.MoveMouse(10, 10);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.form.ImageDisplay, &leave);
    EXPECT_EQ(w.Panel0(), "");
    EXPECT_EQ(w.Panel1(), "") << "leaving clears every panel";
    EXPECT_EQ(w.form.StatusPanel2->text(), "");
}

TEST(MainWindow, EveryResizeResetsTheScrollPositions)
{
    TempDir dir;
    Window w;
    w.DropAndWait({QString::fromStdString(SmallGridProduct(dir))});
    // Both bars are moved away from where a reset puts them, so the checks below cannot pass by
    // chance.
    w.form.ScrollBoxDisplay->verticalScrollBar()->setValue(700);
    w.form.ScrollBoxDisplay->horizontalScrollBar()->setValue(5);
    w.form.resize(700, 500);
    QTest::qWait(20);
    EXPECT_EQ(w.VerticalScroll(), 100);
    // The box width is read after the resize, because the centred position depends on the new
    // width.
    EXPECT_EQ(w.HorizontalScroll(), (4320 - w.form.ScrollBoxDisplay->width()) / 2);
}

TEST(MainWindow, HasAFileMenuEndingWithASeparatorAndExit)
{
    Window w;
    EXPECT_EQ(w.form.File1->title(), "&File");
    const QList<QAction*> actions = w.form.File1->actions();
    // The indexes below run to 13, so a shorter menu has to stop the test here. A submenu is
    // listed by its menuAction, which is what the entries for recent files and overlays are
    // compared with.
    ASSERT_EQ(actions.size(), 14);
    EXPECT_EQ(actions[0], w.form.MenuFileOpen);
    EXPECT_EQ(actions[1], w.form.MenuFileOpenFolder);
    EXPECT_EQ(actions[2], w.form.MenuRecent->menuAction());
    EXPECT_EQ(actions[3], w.form.MenuFileSaveView);
    EXPECT_EQ(actions[4], w.form.MenuFileExport);
    EXPECT_EQ(actions[5], w.form.MenuFileExportAnimation);
    EXPECT_TRUE(actions[6]->isSeparator());
    EXPECT_EQ(actions[7], w.form.MenuFileCompare);
    EXPECT_EQ(actions[8], w.form.MenuFileEndComparison);
    EXPECT_TRUE(actions[9]->isSeparator());
    EXPECT_EQ(actions[10], w.form.MenuFileAddOverlay);
    EXPECT_EQ(actions[11], w.form.MenuOverlays->menuAction());
    EXPECT_TRUE(actions[12]->isSeparator());
    EXPECT_EQ(actions[13], w.form.MenuFileExit);
    EXPECT_EQ(w.form.MenuFileExit->text(), "E&xit");
    // Triggering the action runs the same handler as a click, and the form is hidden by the time
    // the call returns.
    w.form.MenuFileExit->trigger();
    EXPECT_FALSE(w.form.isVisible());
}
