// SPDX-License-Identifier: GPL-3.0-or-later
// Loads on their own thread: the window shows the decompression's progress,
// stops the load on Esc or Cancel, replaces a running load by a second one,
// shows the wait cursor, and reports a failure with its reason.
#include "ExceptionReport.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

using namespace quorin;

namespace {

// A .bz2 product large enough that its decompression takes a while.
std::string CompressedPattern(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.File(name);
    WritePatternProduct(path);
    EXPECT_EQ(std::system(("bzip2 -1 -f '" + path + "'").c_str()), 0);
    return path + ".bz2";
}

// Files of the folder besides the given ones.
std::vector<std::string> Others(const TempDir& dir, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string path = entry.path().string();
        if (std::find(known.begin(), known.end(), path) == known.end())
            others.push_back(entry.path().filename().string());
    }
    return others;
}

} // namespace

TEST(WindowLoad, EscapeDuringADecompressionStopsItAndLeavesNoFileBehind)
{
    TempDir dir;
    const std::string compressed = CompressedPattern(dir, "slow-9km");
    Window w;
    w.Activate();
    w.form.LoadProduct(QString::fromStdString(compressed));
    EXPECT_TRUE(w.form.Loading());
    EXPECT_EQ(w.form.cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(w.form.ImageDisplay->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.LabelDecompress->isVisible() || !w.form.Loading(); }, 30000));
    ASSERT_TRUE(w.form.Loading()) << "the decompression ended before it was seen";
    EXPECT_TRUE(w.form.ButtonCancel->isVisible());
    EXPECT_TRUE(w.form.LabelDecompress->text().startsWith("Decompressing ... "));
    EXPECT_TRUE(w.form.LabelDecompress->text().endsWith("%")) << w.form.LabelDecompress->text().toStdString();
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_Escape);
    w.WaitForLoad();
    EXPECT_EQ(Others(dir, {compressed}), std::vector<std::string>{}) << "no twin, no temporary file";
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
    EXPECT_TRUE(w.form.LabelDecompress->isHidden());
    EXPECT_TRUE(w.form.ButtonCancel->isHidden());
    EXPECT_EQ(w.form.ImageDisplay->cursor().shape(), Qt::CrossCursor);
    EXPECT_FALSE(w.form.ImageDisplay->Previewing()) << "the rows painted so far go with the load";
    EXPECT_TRUE(w.messages.isEmpty()) << "a cancel is no failure";
}

TEST(WindowLoad, TheCancelButtonStopsTheLoadAndASecondOpenReplacesTheFirst)
{
    TempDir dir;
    const std::string compressed = CompressedPattern(dir, "first-9km");
    const std::string second = dir.File("second-9km.hdf");
    WriteProduct(second, SmallThreshold + 1);
    Window w;
    w.form.LoadProduct(QString::fromStdString(compressed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.ButtonCancel->isVisible() || !w.form.Loading(); }, 30000));
    w.form.ButtonCancel->click();
    w.WaitForLoad();
    EXPECT_EQ(w.form.windowTitle(), "Quorin");

    w.form.LoadProduct(QString::fromStdString(compressed));
    w.form.LoadProduct(QString::fromStdString(second));
    w.WaitForLoad();
    EXPECT_EQ(w.form.windowTitle(), "Quorin - second-9km.hdf");
    // The first load's thread stops at its next question.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Others(dir, {compressed, second}).empty(); }, 30000))
        << "the cancelled decompression left a file";
}

TEST(WindowLoad, AFailedDecompressionShowsTheMessageWithItsReason)
{
    TempDir dir;
    const std::string bad = dir.File("bad-9km.bz2");
    {
        std::ofstream out(bad, std::ios::binary);
        out << "BZh9 this is not bzip2 data at all";
    }
    Window w;
    w.DropAndWait({QString::fromStdString(bad)});
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages[0], QString::fromStdString("Error with file:  " + bad));
    EXPECT_FALSE(w.reasons[0].isEmpty()) << "the library's words go with it";
    EXPECT_EQ(Others(dir, {bad}), std::vector<std::string>{});
}

// The rows of a .bz2 product appear while it decompresses; the pointer reads
// nothing over them until the product is loaded, and the finished product
// then takes their place.
TEST(WindowLoad, ACompressedProductFillsInWhileItDecompresses)
{
    TempDir dir;
    const std::string before = dir.File("before-9km.hdf");
    WriteProduct(before, SmallThreshold + 1);
    const std::string compressed = CompressedPattern(dir, "fill-9km");
    Window w;
    w.Activate();
    w.DropAndWait({QString::fromStdString(before)});
    w.MoveMouse(5, 5);
    ASSERT_FALSE(w.form.StatusPanel0->text().isEmpty()) << "the product before reads out";

    w.form.LoadProduct(QString::fromStdString(compressed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.ImageDisplay->Previewing() || !w.form.Loading(); }, 30000));
    ASSERT_TRUE(w.form.Loading()) << "the load ended before any rows were seen";
    EXPECT_EQ(w.form.windowTitle(), "Quorin - fill-9km.bz2 (loading)") << "the title names what is coming";
    w.MoveMouse(5, 5);
    EXPECT_TRUE(w.form.StatusPanel0->text().isEmpty());
    EXPECT_TRUE(w.form.StatusPanel2->text().isEmpty());

    w.WaitForLoad();
    EXPECT_FALSE(w.form.ImageDisplay->Previewing());
    EXPECT_EQ(w.form.windowTitle(), "Quorin - fill-9km.hdf4");
    w.MoveMouse(5, 5);
    EXPECT_FALSE(w.form.StatusPanel0->text().isEmpty());
}

// An open that fails, whatever the file's kind, leaves the product on
// screen, the title and the recent files as they were, and says why.
TEST(WindowLoad, AFailedOpenKeepsTheProductTheTitleAndTheRecentFiles)
{
    TempDir dir;
    const std::string good = dir.File("good-9km.hdf");
    WriteProduct(good, SmallThreshold + 1);
    const auto writeText = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> write;
    };
    const std::vector<Case> cases = {
        // Float cells by the name: a file of the index grid's size is short.
        {"A20230012023031.L3m_MO_CHL_chlor_a_9km", [](const std::string& p) { WriteProduct(p, SmallThreshold + 1); }},
        {"marker-9km.hdf", [](const std::string& p) { WriteProduct(p, SmallThreshold + 1, 2501); }},
        {"small-9km.hdf", [](const std::string& p) { WriteProduct(p, 4000); }},
        {"tiny-9km.hdf", [&](const std::string& p) { writeText(p, "too short"); }},
        {"damaged.nc", [&](const std::string& p) { writeText(p, std::string("\x89HDF\r\n\x1a\n", 8) + "not an HDF5 file"); }},
        {"classic.nc", [&](const std::string& p) { writeText(p, std::string("CDF\x01", 4) + "garbage"); }},
        {"broken-9km.bz2", [&](const std::string& p) { writeText(p, "BZh9 this is not bzip2 data at all"); }},
    };
    QStringList reports;
    const auto saved = ExceptionReport::Show;
    ExceptionReport::Show = [&](const QString& message, const QString&) { reports << message; };
    Window w;
    w.DropAndWait({QString::fromStdString(good)});
    ASSERT_EQ(w.form.windowTitle(), "Quorin - good-9km.hdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        c.write(path);
        w.messages.clear();
        reports.clear();
        w.DropAndWait({QString::fromStdString(path)});
        EXPECT_EQ(w.messages.size() + reports.size(), 1) << "the failure is told once";
        EXPECT_EQ(w.form.windowTitle(), "Quorin - good-9km.hdf");
        EXPECT_EQ(w.form.RecentFiles(), QStringList{QString::fromStdString(good)});
        ASSERT_NE(w.form.Document().Model(), nullptr);
        EXPECT_EQ(w.form.Document().Model()->FileName, good);
        EXPECT_TRUE(w.form.Document().Model()->HasCells());
        EXPECT_EQ(w.form.ImageDisplay->size(), QSize(4320, 2160));
    }
    ExceptionReport::Show = saved;
}

// A reprojected view draws the rows read so far while a .bz2 decompresses,
// and lets go of them when the load ends, whether it is shown or cancelled.
TEST(WindowLoad, AReprojectedViewFillsInWhileItDecompresses)
{
    TempDir dir;
    const std::string compressed = CompressedPattern(dir, "globe-9km");
    Window w;
    w.form.SetPreset(TViewPreset::Globe);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "shown");
        std::filesystem::remove(dir.File("globe-9km.hdf4"));
        w.form.LoadProduct(QString::fromStdString(compressed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.Document().ShowingPartial() || !w.form.Loading(); }, 30000));
        ASSERT_TRUE(w.form.Loading()) << "the load ended before any rows were drawn";
        if (cancel)
            w.form.CancelLoad();
        w.WaitForLoad();
        EXPECT_FALSE(w.form.Document().ShowingPartial());
        EXPECT_EQ(w.form.windowTitle(), cancel ? "Quorin" : "Quorin - globe-9km.hdf4");
    }
}

// Esc stops a load wherever the focus is, also right after a menu was used.
TEST(WindowLoad, EscapeAfterUsingAMenuStopsTheLoad)
{
    TempDir dir;
    const std::string compressed = CompressedPattern(dir, "menu-9km");
    Window w;
    w.Activate();
    w.form.LoadProduct(QString::fromStdString(compressed));
    QTest::keyClick(&w.form, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.File1->isVisible(); }, 5000));
    QTest::keyClick(w.form.File1, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.form.File1->isVisible(); }, 5000));
    ASSERT_TRUE(w.form.Loading()) << "the load ended before the key";
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w.form, Qt::Key_Escape);
    w.WaitForLoad();
    EXPECT_EQ(w.form.windowTitle(), "Quorin") << "the load was stopped";
}
