// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of products, or several files, as a sequence in the window: the
// time bar, its keys, play, the read-ahead and the exported animation.
#include "../animation/AnimationFrames.h"
#include "../operations/WorkGate.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "TimeBar.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// Months of 2003, in the archive's names: the time comes from the name.
const std::vector<std::string> Months = {
    "A20030012003031.L3m_MO_CHL_chlor_a_9km", "A20030322003059.L3m_MO_CHL_chlor_a_9km",
    "A20030602003090.L3m_MO_CHL_chlor_a_9km", "A20030912003120.L3m_MO_CHL_chlor_a_9km",
    "A20031212003151.L3m_MO_CHL_chlor_a_9km",
};

// A folder of `count` monthly 9 km products, written last month first so
// that the order is the sequence's own; those at `broken` places are too
// short for any grid.
struct SequenceFolder {
    explicit SequenceFolder(int count, const std::set<int>& broken = {})
    {
        folder = dir.Path() / "season";
        fs::create_directory(folder);
        for (int i = count - 1; i >= 0; --i)
            WriteProduct(Path(i), broken.contains(i) ? 5000 : FloatSmallGridSize);
    }
    std::string Path(int i) const { return (folder / Months[std::size_t(i)]).string(); }
    QString Folder() const { return QString::fromStdString(folder.string()); }

    TempDir dir;
    fs::path folder;
};

std::string Place(const Window& w) { return w.form.TimeBarDisplay->LabelPlace->text().toStdString(); }
std::string Title(const Window& w) { return w.form.windowTitle().toStdString(); }

void WaitForReadAhead(Window& w)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Loading() && !w.form.ReadingAhead(); }, 60000));
}

std::vector<std::string> FileNames(const TProductSequence& sequence)
{
    std::vector<std::string> names;
    for (const TSequenceEntry& entry : sequence.Entries)
        names.push_back(fs::path(entry.Path).filename().string());
    return names;
}

} // namespace

// However the products are named, they come in time order and the window
// shows the first, with its dates and place under the view.
TEST(WindowSequence, AFolderOrSeveralFilesOpenInTimeOrder)
{
    const SequenceFolder products(3);
    struct Case {
        const char* name;
        QStringList arguments;
        bool drop;
    };
    const std::vector<Case> cases = {
        {"a dropped folder", {}, true},
        {"a folder at start-up", {products.Folder()}, false},
        {"files at start-up, out of order",
         {QString::fromStdString(products.Path(2)), QString::fromStdString(products.Path(0)),
          QString::fromStdString(products.Path(1))},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.arguments);
        if (c.drop) {
            EXPECT_FALSE(w.form.MenuFileExportAnimation->isEnabled()) << "nothing to export yet";
            w.DropAndWait({products.Folder()});
        } else {
            w.WaitForStartup();
            w.WaitForLoad();
        }
        EXPECT_EQ(FileNames(w.form.CurrentSequence()), std::vector<std::string>(Months.begin(), Months.begin() + 3));
        EXPECT_EQ(w.form.CurrentSequenceIndex(), 0);
        EXPECT_EQ(Title(w), "Quorin - " + Months[0]);
        EXPECT_TRUE(w.form.TimeBarHolder->isVisible());
        EXPECT_EQ(Place(w), "1 / 3");
        EXPECT_EQ(w.form.TimeBarDisplay->LabelDates->text().toStdString(), "2003-01-01 to 2003-01-31");
        EXPECT_TRUE(w.form.MenuFileExportAnimation->isEnabled());
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
    }
}

// The session tells its listeners of each change in one order: the
// product leaving while it is still the document's, the sequence cleared
// or begun, then the product shown once it is in place.
TEST(WindowSequence, TheSessionAnnouncesEachChangeInOrder)
{
    const SequenceFolder products(3);
    Window w;
    std::vector<std::string> heard;
    const auto shown = [&w] {
        const TProductModelPtr& model = w.form.Document().Model();
        return model ? fs::path(model->FileName).filename().string() : std::string("none");
    };
    w.form.Session().Listen({.Leaving = [&] { heard.push_back("leaving " + shown()); },
                             .Shown = [&] { heard.push_back("shown " + shown()); },
                             .Cleared = [&] { heard.push_back("cleared"); },
                             .Begun = [&] { heard.push_back("begun"); }});
    struct TRow {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Expected;
    };
    const std::vector<TRow> rows = {
        {"a folder opened", [&] { w.DropAndWait({products.Folder()}); },
         {"cleared", "begun", "leaving none", "shown " + Months[0]}},
        {"a step",
         [&] {
             w.form.StepSequence(1);
             WaitForReadAhead(w);
         },
         {"leaving " + Months[0], "shown " + Months[1]}},
        {"a file opened alone",
         [&] {
             w.form.LoadProduct(QString::fromStdString(products.Path(2)));
             w.WaitForLoad();
         },
         {"leaving " + Months[1], "cleared", "shown " + Months[2]}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        heard.clear();
        row.Change();
        EXPECT_EQ(heard, row.Expected);
    }
}

// A file opened alone is no sequence to step through: no time bar, and its
// keys scroll the view as before.
TEST(WindowSequence, AFileAloneShowsNoTimeBarAndPageDownScrolls)
{
    const SequenceFolder products(1);
    Window w;
    w.DropAndWait({QString::fromStdString(products.Path(0))});
    w.Activate();
    EXPECT_EQ(w.form.CurrentSequence().Entries.size(), 1u);
    EXPECT_FALSE(w.form.TimeBarHolder->isVisible());
    const int before = w.VerticalScroll();
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_PageDown);
    EXPECT_GT(w.VerticalScroll(), before);
}

// The keys step with the view focused, and the view's scroll area does not
// take them for scrolling.
TEST(WindowSequence, PageKeysHomeAndEndStepAndThePlaceFollows)
{
    const SequenceFolder products(3);
    Window w;
    w.DropAndWait({products.Folder()});
    w.Activate();
    const QPoint scroll = w.Scroll();
    struct Step {
        Qt::Key key;
        int place;
    };
    const std::vector<Step> steps = {
        {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1},
        {Qt::Key_Home, 0},     {Qt::Key_PageUp, 0},   {Qt::Key_End, 2},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        QTest::keyClick(w.form.ImageDisplay, steps[i].key);
        w.WaitForLoad();
        EXPECT_EQ(w.form.CurrentSequenceIndex(), steps[i].place);
        EXPECT_EQ(Place(w), std::to_string(steps[i].place + 1) + " / 3");
        EXPECT_EQ(Title(w), "Quorin - " + Months[std::size_t(steps[i].place)]);
        EXPECT_EQ(w.Scroll(), scroll) << "the key scrolled the view";
    }
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_Space);
    EXPECT_TRUE(w.form.Playing());
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_Space);
    EXPECT_FALSE(w.form.Playing());
}

// The view stays as it was set, and every product is drawn in the first
// one's colour range, though each states a wider one.
TEST(WindowSequence, SteppingKeepsTheViewAndTheFirstProductsScale)
{
    TempDir dir;
    const fs::path folder = dir.Path() / "sst";
    fs::create_directory(folder);
    for (const int day : {1, 2, 3}) {
        nf::File file = nf::Grid(2, 4, {"sst", NC_FLOAT, {}, std::vector<double>(8, 5),
                                        {nf::Number("display_min", NC_FLOAT, {0}),
                                         nf::Number("display_max", NC_FLOAT, {10.0 * day})}});
        const std::string date = "2003-01-0" + std::to_string(day);
        file.Globals = {nf::Text("time_coverage_start", date + "T00:00:00Z"),
                        nf::Text("time_coverage_end", date + "T23:59:59Z")};
        nf::Write((folder / (date + ".nc")).string(), file);
    }
    Window w;
    w.DropAndWait({QString::fromStdString(folder.string())});
    ASSERT_EQ(w.form.CurrentSequence().Entries.size(), 3u);
    w.Activate();
    w.form.SetPreset(TViewPreset::Globe);
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_Left); // turns the globe
    w.form.SetZoom({3, 2});
    w.form.MenuViewGraticule->setChecked(true);
    const TViewSpec spec = w.form.ViewSpec();
    ASSERT_EQ(spec.CentreLon, -5);
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_End}) {
        SCOPED_TRACE(key);
        QTest::keyClick(w.form.ImageDisplay, key);
        w.WaitForLoad();
        const std::string date = "2003-01-0" + std::to_string(w.form.CurrentSequenceIndex() + 1);
        ASSERT_EQ(Title(w), "Quorin - " + date + ".nc");
        EXPECT_EQ(w.form.Preset(), TViewPreset::Globe);
        EXPECT_EQ(w.form.ViewSpec().CentreLon, spec.CentreLon);
        EXPECT_EQ(w.form.ViewSpec().CentreLat, spec.CentreLat);
        EXPECT_TRUE(w.form.Zoom() == (TZoom{3, 2}));
        EXPECT_TRUE(w.form.Document().Graticule());
        ASSERT_NE(w.form.Document().Model(), nullptr);
        EXPECT_EQ(w.form.Document().Model()->DisplayMin, 0);
        EXPECT_EQ(w.form.Document().Model()->DisplayMax, 10) << "the first product's range";
    }
}

// A product that cannot be read is marked where it stands, said in the
// status bar rather than in a box, and play goes past it.
TEST(WindowSequence, ABrokenProductIsMarkedAndPlaySkipsIt)
{
    const SequenceFolder products(3, {1});
    Window w;
    w.DropAndWait({products.Folder()});
    WaitForReadAhead(w); // the next product is read ahead, and fails
    EXPECT_EQ(w.form.FailedPlaces(), std::vector<int>{1});
    EXPECT_EQ(w.form.TimeBarDisplay->Slider->Failed(), std::set<int>{1});
    w.form.StepSequence(1);
    EXPECT_EQ(Place(w), "2 / 3 failed");
    EXPECT_TRUE(w.form.LabelSequence->text().contains(QString::fromStdString(Months[1])))
        << w.form.LabelSequence->text().toStdString();
    EXPECT_TRUE(w.form.windowTitle().endsWith("(failed)"));
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();

    w.form.ShowSequenceAt(0);
    w.WaitForLoad();
    w.form.TimeBarDisplay->SetRate(TimeBar::MaxRate);
    std::set<int> visited;
    w.form.SetPlaying(true);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        visited.insert(w.form.CurrentSequenceIndex());
        return w.form.CurrentSequenceIndex() == 2 && !w.form.Loading();
    }, 60000));
    w.form.SetPlaying(false);
    EXPECT_FALSE(visited.contains(1)) << "play stopped at the broken product";
    EXPECT_EQ(Title(w), "Quorin - " + Months[2]);
}

// A sequence whose first products cannot be read opens on the first that
// can, with those before it marked.
TEST(WindowSequence, ASequenceOpensOnItsFirstProductThatCanBeShown)
{
    const SequenceFolder products(3, {0, 1});
    Window w;
    w.DropAndWait({products.Folder()});
    EXPECT_EQ(w.form.CurrentSequenceIndex(), 2);
    EXPECT_EQ(Title(w), "Quorin - " + Months[2]);
    EXPECT_EQ(w.form.FailedPlaces(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
}

// A step whose product is still being read, given up, leaves the window at
// the product it shows, and not waiting for the other.
TEST(WindowSequence, AStepGivenUpReturnsToTheProductShown)
{
    const SequenceFolder products(3);
    struct Case {
        const char* name;
        std::function<void(Window&)> giveUp;
    };
    const std::vector<Case> cases = {
        {"the load cancelled", [](Window& w) { w.form.CancelLoad(); }},
        {"a file opened alone that fails",
         [&](Window& w) { w.form.LoadProduct(QString::fromStdString(products.dir.File("missing.hdf"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.DropAndWait({products.Folder()});
        WaitForReadAhead(w);
        w.form.ShowSequenceAt(2); // not read ahead from the first
        ASSERT_TRUE(w.form.Loading());
        c.giveUp(w);
        w.WaitForLoad();
        EXPECT_EQ(w.form.CurrentSequenceIndex(), 0);
        EXPECT_EQ(Place(w), "1 / 3");
        EXPECT_EQ(Title(w), "Quorin - " + Months[0]);
    }
}

// Memory holds the window's place and its neighbours at most; a step to a
// neighbour read ahead shows it at once, without a load.
TEST(WindowSequence, ReadAheadHoldsThePlaceAndItsNeighboursOnly)
{
    const SequenceFolder products(5);
    Window w;
    w.DropAndWait({products.Folder()});
    for (int place = 0; place < 5; ++place) {
        SCOPED_TRACE(place);
        if (place > 0) {
            w.form.StepSequence(1);
            EXPECT_FALSE(w.form.Loading()) << "the neighbour was read ahead";
            EXPECT_EQ(Title(w), "Quorin - " + Months[std::size_t(place)]);
        }
        WaitForReadAhead(w);
        std::vector<int> expected;
        for (int near = std::max(0, place - 1); near <= std::min(4, place + 1); ++near)
            expected.push_back(near);
        EXPECT_EQ(w.form.HeldPlaces(), expected);
    }
    // A jump far away drops what was held and reads the new place.
    w.form.ShowSequenceAt(0);
    WaitForReadAhead(w);
    EXPECT_EQ(w.form.HeldPlaces(), (std::vector<int>{0, 1}));
}

// The animation has a frame for each product, in each format offered;
// a cancelled one leaves nothing behind.
TEST(WindowSequence, ExportAnimationWritesAFrameAProductAndACancelLeavesNothing)
{
    const SequenceFolder products(3);
    Window w;
    w.DropAndWait({products.Folder()});
    TempDir out;
    for (const std::string extension : {".gif", ".webm", ".mp4"}) {
        SCOPED_TRACE(extension);
        const std::string file = out.File("season" + extension);
        w.form.AskExportFile = [&](const QString&) { return QString::fromStdString(file); };
        w.form.MenuFileExportAnimation->trigger();
        EXPECT_TRUE(w.form.Exporting());
        EXPECT_FALSE(w.form.MenuFileExportAnimation->isEnabled()) << "one export at a time";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Exporting(); }, 120000));
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
        const std::string frames = CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                                 "stream=nb_read_frames -of csv=p=0 " + Quoted(file));
        EXPECT_EQ(frames, "3\n");
    }
    const std::string cancelled = out.File("cancelled.webm");
    ASSERT_TRUE(w.form.ExportAnimation(QString::fromStdString(cancelled)));
    w.form.CancelExport();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Exporting(); }, 120000));
    EXPECT_FALSE(fs::exists(cancelled));
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 3)
        << "no temporary left beside the three animations";
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
}

// From the native view, the frames are the product's grid as shown, not a
// view about the centre a globe left behind.
TEST(WindowSequence, ExportAnimationFromTheNativeViewIsTheGridAsShown)
{
    const SequenceFolder products(2);
    TempDir out;
    const auto exported = [&](const std::string& name, bool turnedGlobe) {
        Window w;
        w.DropAndWait({products.Folder()});
        if (turnedGlobe) {
            w.form.SetPreset(TViewPreset::Globe);
            const QRect shown = w.form.ImageDisplay->VisiblePart();
            w.form.CentreOn(shown.center() + QPoint(shown.width() / 5, -shown.height() / 5));
            EXPECT_NE(w.form.ViewSpec().CentreLon, 0);
            w.form.SetPreset(TViewPreset::Equirectangular);
        }
        const std::string file = out.File(name);
        EXPECT_TRUE(w.form.ExportAnimation(QString::fromStdString(file)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Exporting(); }, 120000));
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string plain = exported("plain.gif", false), turned = exported("turned.gif", true);
    EXPECT_FALSE(plain.empty());
    EXPECT_TRUE(plain == turned) << "the same frames whatever the globe's centre was";
}

// An export that cannot be written says why in a box.
TEST(WindowSequence, AnExportThatCannotBeWrittenSaysWhy)
{
    const SequenceFolder products(2);
    Window w;
    w.DropAndWait({products.Folder()});
    ASSERT_TRUE(w.form.ExportAnimation(QString::fromStdString(products.dir.File("season.avi"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.form.Exporting(); }, 60000));
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_TRUE(w.messages[0].contains("season.avi")) << w.messages[0].toStdString();
    EXPECT_TRUE(w.reasons[0].contains(".gif")) << "the formats it can write: " << w.reasons[0].toStdString();
    EXPECT_FALSE(fs::exists(products.dir.File("season.avi")));
}

// At a place whose product could not be read the map still shows the
// product before it: the time bar gives that product's dates, marked, never
// the failed product's beside another's map.
TEST(WindowSequence, AFailedPlaceShowsTheDatesOfTheProductOnScreen)
{
    struct TRow {
        const char* Name;
        std::set<int> Broken;
        int Count;
        int To;
        std::string Place;
    };
    const std::vector<TRow> rows = {
        {"a neighbour read ahead", {1}, 3, 1, "2 / 3 failed"},
        {"a place read when stepped to", {2}, 4, 2, "3 / 4 failed"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const SequenceFolder products(row.Count, row.Broken);
        Window w;
        w.DropAndWait({products.Folder()});
        WaitForReadAhead(w);
        w.form.ShowSequenceAt(row.To);
        WaitForReadAhead(w);
        EXPECT_EQ(Place(w), row.Place);
        EXPECT_EQ(w.form.TimeBarDisplay->LabelDates->text().toStdString(),
                  "2003-01-01 to 2003-01-31 (shown; this place failed)");
        EXPECT_EQ(Title(w), "Quorin - " + Months[std::size_t(row.To)] + " (failed)");
        // Back at a place that shows, its own dates, unmarked.
        w.form.ShowSequenceAt(0);
        EXPECT_EQ(w.form.TimeBarDisplay->LabelDates->text().toStdString(), "2003-01-01 to 2003-01-31");
    }
}

// A comparison is with the product shown: a step, or a file opened alone,
// ends it, shown or still running, and the status bar says so.
TEST(WindowSequence, AStepOrAnotherProductEndingAComparisonSaysSo)
{
    const SequenceFolder products(3);
    struct TRow {
        const char* Name;
        bool Running;
        std::function<void(Window&)> Change;
    };
    const std::vector<TRow> rows = {
        {"a step from a comparison shown", false,
         [](Window& w) {
             w.form.StepSequence(1);
             w.WaitForLoad();
         }},
        {"a file opened alone", false,
         [&products](Window& w) {
             w.form.LoadProduct(QString::fromStdString(products.Path(1)));
             w.WaitForLoad();
         }},
        {"a step from a comparison running", true,
         [](Window& w) {
             w.form.StepSequence(1);
             w.WaitForLoad();
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        Window w;
        w.DropAndWait({products.Folder()});
        WaitForReadAhead(w);
        TWorkGate gate;
        if (row.Running)
            w.form.StartJobThread = gate.Start();
        ASSERT_TRUE(w.form.CompareWith(QString::fromStdString(products.Path(2))));
        if (row.Running)
            ASSERT_TRUE(gate.WaitForHeld(1));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return !w.form.ComparisonRunning(); }, 60000));
        ASSERT_TRUE(w.form.Comparing() || w.form.ComparisonRunning());
        row.Change(w);
        EXPECT_FALSE(w.form.Comparing());
        EXPECT_FALSE(w.form.ComparisonRunning());
        EXPECT_EQ(w.form.statusBar()->currentMessage().toStdString(),
                  "The comparison with " + Months[2] + " ended: another product is shown.");
        gate.Release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return gate.Ended() == (row.Running ? 1 : 0); }, 60000));
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('\n').toStdString();
    }
}
