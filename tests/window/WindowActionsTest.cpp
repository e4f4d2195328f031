// SPDX-License-Identifier: GPL-3.0-or-later
// The window's menus: every action and its shortcut, opening and the recent
// files, saving the view, the about box, which actions can act, and the
// settings kept from one run to the next.
#include "Bitmap.h"
#include "FullDisk.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"

#include <QActionGroup>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

using namespace quorin;

namespace {

// Writes a product just past SmallThreshold under the given name and returns its full path, for
// the tests that need some product to open but do not compare its picture with a known pattern.
std::string SmallProduct(const TempDir& dir, const std::string& name)
{
    const std::string path = dir.File(name);
    WriteProduct(path, SmallThreshold + 1);
    return path;
}

// Reads in binary so that products and pictures compare byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns a menu into a list that compares in one step. A separator becomes "-", so the grouping is
// checked too, and the & of each mnemonic stays in the text.
QStringList Titles(const QList<QAction*>& actions)
{
    QStringList titles;
    for (const QAction* action : actions)
        titles << (action->isSeparator() ? "-" : action->text());
    return titles;
}

} // namespace

// The whole lists are compared, so adding, moving or renaming an action, or changing its mnemonic,
// needs a change here. The order of the projections matters beyond this test: others pick from
// ProjectionGroup by index, 2 for the globe and 4 for polar south.
TEST(WindowActions, MenusHoldTheActionsInOrder)
{
    Window w;
    EXPECT_EQ(Titles(w.form.menuBar()->actions()), (QStringList{"&File", "&View", "&Help"}));
    EXPECT_EQ(Titles(w.form.File1->actions()),
              (QStringList{"&Open...", "Open &Folder...", "Open &Recent", "&Save View As...", "Expor&t...",
                           "&Export Animation...", "-",
                           "&Compare With...", "En&d Comparison", "-", "Add O&verlay...", "Remove O&verlay", "-", "E&xit"}));
    EXPECT_EQ(Titles(w.form.View1->actions()),
              (QStringList{"&Fit to Window", "&Actual Pixels", "Zoom &In", "Zoom &Out", "-", "&Graticule", "Colour &Scale...",
                           "S&wipe or Change", "&Projection", "-", "&Series at Pointer", "&Region Polygon",
                           "Clear R&egion"}));
    EXPECT_EQ(Titles(w.form.MenuProjection->actions()),
              (QStringList{"Equirectangular", "Mercator", "Globe", "Polar north", "Polar south", "Lambert conic",
                           "Van der Grinten", "Azimuthal equidistant", "Gnomonic", "Great circle"}));
    EXPECT_EQ(Titles(w.form.Help1->actions()), QStringList{"&About Quorin"});
}

// All cases share one window and run in order. The dialog counts add up, so Ctrl+O expects one
// folder asked for and Ctrl+Shift+O expects two. Ctrl+Q must stay last, since it closes the window
// that the other keys need.
TEST(WindowActions, EveryShortcutDoesItsWork)
{
    TempDir dir;
    Window w;
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "keys-9km.hdf"))});
    // Qt delivers a window's shortcuts only while that window is active, so this comes before the
    // first key.
    w.Activate();
    struct Case {
        const char* name;
        QKeyCombination key;
        std::function<void()> before;
        std::function<bool()> done;
    };
    // Each zoom case first sets a zoom other than the one it expects, so a key that does nothing
    // fails. From 1:1, one step in gives 3/2 and one step out gives 2/3.
    const Case cases[] = {
        {"Ctrl+1 actual pixels", Qt::CTRL | Qt::Key_1, [&] { w.form.SetZoom({1, 2}); },
         [&] { return w.form.Zoom() == TZoom{1, 1}; }},
        {"Ctrl+= zoom in", Qt::CTRL | Qt::Key_Equal, [&] { w.form.SetZoom({1, 1}); },
         [&] { return w.form.Zoom() == TZoom{3, 2}; }},
        {"Ctrl++ zoom in", Qt::CTRL | Qt::Key_Plus, [&] { w.form.SetZoom({1, 1}); },
         [&] { return w.form.Zoom() == TZoom{3, 2}; }},
        {"Ctrl+- zoom out", Qt::CTRL | Qt::Key_Minus, [&] { w.form.SetZoom({1, 1}); },
         [&] { return w.form.Zoom() == TZoom{2, 3}; }},
        {"Ctrl+0 fit", Qt::CTRL | Qt::Key_0, [&] { w.form.SetZoom({4, 1}); },
         [&] { return w.form.ImageDisplay->width() <= w.form.ScrollBoxDisplay->maximumViewportSize().width(); }},
        {"G graticule", QKeyCombination(Qt::Key_G), [] {}, [&] { return w.form.Document().Graticule(); }},
        {"Ctrl+O open", Qt::CTRL | Qt::Key_O, [] {}, [&] { return w.openFolders.size() == 1; }},
        {"Ctrl+Shift+O open folder", Qt::CTRL | Qt::SHIFT | Qt::Key_O, [] {}, [&] { return w.openFolders.size() == 2; }},
        {"Ctrl+S save view", Qt::CTRL | Qt::Key_S, [] {}, [&] { return w.saveSuggestions.size() == 1; }},
        {"Ctrl+Q exit", Qt::CTRL | Qt::Key_Q, [] {}, [&] { return !w.form.isVisible(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // The key goes to the picture, not to the menu, so the case also fails if the picture
        // swallows the key before the shortcut sees it.
        QTest::keyClick(w.form.ImageDisplay, c.key.key(), c.key.keyboardModifiers());
        EXPECT_TRUE(c.done());
    }
}

TEST(WindowActions, OpenStartsInTheLastFolderAndKeepsEightRecentFiles)
{
    TempDir dir;
    Window w;
    EXPECT_FALSE(w.form.MenuRecent->isEnabled()) << "nothing to reopen yet";
    std::vector<std::string> paths;
    // Nine files for a list of eight: recent0 must fall off the end, which leaves recent8 first
    // and recent1 last. Each load is waited for before the next file is opened.
    for (int k = 0; k < 9; ++k) {
        paths.push_back(SmallProduct(dir, "recent" + std::to_string(k) + "-9km.hdf"));
        w.openAnswer = QString::fromStdString(paths.back());
        w.form.MenuFileOpen->trigger();
        w.WaitForLoad();
    }
    ASSERT_EQ(w.openFolders.size(), 9);
    // Entry 0 was asked for before any file had been opened; entry 1 is the first that can follow
    // from an earlier file.
    EXPECT_EQ(w.openFolders[1], QString::fromStdString(dir.Path().string())) << "the folder of the file opened before";
    EXPECT_EQ(w.form.windowTitle(), "Quorin - recent8-9km.hdf");
    const QStringList recent = w.form.RecentFiles();
    ASSERT_EQ(recent.size(), TFormQuorin::RecentCount);
    EXPECT_EQ(recent.first(), QString::fromStdString(paths[8]));
    EXPECT_EQ(recent.last(), QString::fromStdString(paths[1]));
    ASSERT_EQ(w.form.MenuRecent->actions().size(), 8);
    // The newest comes first, so entry 3 is recent5: 8, 7, 6, 5.
    w.form.MenuRecent->actions()[3]->trigger();
    w.WaitForLoad();
    EXPECT_EQ(w.form.windowTitle(), "Quorin - recent5-9km.hdf");
    EXPECT_EQ(w.form.RecentFiles().first(), QString::fromStdString(paths[5])) << "moved to the top";

    // An empty answer stands for a dialog that was cancelled.
    w.openAnswer.clear();
    w.form.MenuFileOpen->trigger();
    EXPECT_FALSE(w.form.Loading()) << "a cancelled dialog opens nothing";
}

TEST(WindowActions, SaveViewWritesExactlyWhatTheViewShows)
{
    TempDir dir;
    Window w;
    const std::string product = dir.File("save-9km.hdf");
    WritePatternProduct(product);
    w.DropAndWait({QString::fromStdString(product)});
    struct Case {
        const char* name;
        TViewPreset preset;
        TZoom zoom;
    };
    // A zoom below 1:1, 1:1 itself and a reprojected view are each saved and then compared with a
    // grab of the widget.
    for (const Case& c : {Case{"native at 1/3", TViewPreset::Equirectangular, {1, 3}},
                          Case{"native at 1", TViewPreset::Equirectangular, {1, 1}}, Case{"globe", TViewPreset::Globe, {1, 1}}}) {
        SCOPED_TRACE(c.name);
        w.form.SetPreset(c.preset);
        w.form.SetZoom(c.zoom);
        // The name has no suffix, so the save has to add one. Both equirectangular cases get the
        // same name, so the second save also has to replace the picture of the first.
        w.saveAnswer = QString::fromStdString(dir.File(std::string("view-") + std::to_string(int(c.preset))));
        w.form.MenuFileSaveView->trigger();
        const QImage saved(w.saveAnswer + ".png");
        ASSERT_FALSE(saved.isNull()) << "the .png extension is added";
        // Only the part of the picture inside the scroll area is saved, so the grab below must
        // take the same rectangle.
        const QRect part = w.form.ImageDisplay->VisiblePart();
        EXPECT_EQ(saved.size(), part.size());
        // Both images are brought to the same format before comparing, since QImage counts images
        // of different formats as unequal even where their colours agree.
        const QImage shown = w.form.ImageDisplay->grab(part).toImage().convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB888), shown);
        if (c.preset == TViewPreset::Globe) {
            // The picture of the view, legend and all.
            const TBitmap& picture = w.form.ImageDisplay->Picture();
            // Every fifth pixel of every fifth row is enough here and keeps the loop short. The
            // same x and y index both images, which holds only while the visible part starts at
            // the picture's corner and covers all of it.
            for (int y = 0; y < picture.Height(); y += 5)
                for (int x = 0; x < picture.Width(); x += 5) {
                    const QColor colour = saved.pixelColor(x, y);
                    ASSERT_EQ(RGBColour(colour.red(), colour.green(), colour.blue()), picture.Pixel(x, y)) << x << "," << y;
                }
        }
    }
}

// Save View As writes whole or not at all: never over the product shown,
// and a failure names the system's reason and leaves an older file whole.
TEST(WindowActions, SaveViewKeepsWhatItCannotReplaceAndSaysWhy)
{
    TempDir dir;
    Window w;
    const std::string product = SmallProduct(dir, "shown-9km.hdf");
    w.DropAndWait({QString::fromStdString(product)});
    // Taken before any save is tried, to compare with the product's bytes at the end.
    const std::string before = ReadWholeFile(product);
    // A second name for the same file: comparing paths would not notice that writing here hits the
    // product. The reason expected below names the product's own path, not the link's.
    std::filesystem::create_hard_link(product, dir.File("hard.hdf"));
    const std::string old = dir.File("old.png");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before a save meets it.
    std::ofstream(old) << "an older picture";
    struct Case {
        std::string answer;
        std::string reason;
        rlim_t sizeLimit; // 0 for none
    };
    // The first two answers are the product under either of its names, the third lies in a folder
    // that does not exist, and the last gets past opening but fails while writing, as the picture
    // needs more than the 256 allowed.
    const Case cases[] = {
        {product, "It is the product " + product + " itself", 0},
        {dir.File("hard.hdf"), "It is the product " + product + " itself", 0},
        {dir.File("missing/view.png"), "No such file or directory", 0},
        {old, "File too large", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        w.messages.clear();
        w.reasons.clear();
        w.saveAnswer = QString::fromStdString(c.answer);
        {
            // The optional makes a limit only for the case that asks for one, and the inner block
            // ends it right after the save, so that it cannot disturb the checks or the next case.
            std::optional<TFileSizeLimit> limit;
            if (c.sizeLimit != 0)
                limit.emplace(c.sizeLimit);
            w.form.MenuFileSaveView->trigger();
        }
        EXPECT_EQ(w.messages, QStringList{QString::fromStdString("Cannot write " + c.answer)});
        EXPECT_EQ(w.reasons, QStringList{QString::fromStdString(c.reason)});
    }
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(ReadWholeFile(product) == before) << "the product is left as it was";
    EXPECT_EQ(ReadWholeFile(old), "an older picture");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. The exact list also shows that the folder "missing"
    // was not created.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hard.hdf", "old.png", "shown-9km.hdf"})) << "no temporary is left";
}

TEST(WindowActions, AboutNamesTheVersionAndTheDatasLicence)
{
    Window w;
    w.form.MenuHelpAbout->trigger();
    ASSERT_EQ(w.abouts.size(), 1);
    EXPECT_TRUE(w.abouts[0].startsWith("About Quorin\n"));
    // QUORIN_TEST_VERSION has to be a string literal, because it is joined to "Quorin " at compile
    // time.
    EXPECT_TRUE(w.abouts[0].contains("Quorin " QUORIN_TEST_VERSION)) << w.abouts[0].toStdString();
    EXPECT_TRUE(w.abouts[0].contains("GSHHG"));
    EXPECT_TRUE(w.abouts[0].contains("GNU Lesser General Public License (LGPL)"));
    EXPECT_TRUE(w.abouts[0].contains("GNU General Public License (GPL), version 3 or later")) << "Quorin's own licence";
}

TEST(WindowActions, ActionsThatCannotActAreDisabled)
{
    TempDir dir;
    Window w;
    EXPECT_FALSE(w.form.MenuFileSaveView->isEnabled()) << "no product, nothing to save";
    EXPECT_FALSE(w.form.MenuViewActual->isEnabled()) << "already 1:1";
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "states-9km.hdf"))});
    EXPECT_TRUE(w.form.MenuFileSaveView->isEnabled());
    // The first step is the smallest zoom and the last the largest, so each end must disable its
    // own direction and leave the other enabled.
    w.form.SetZoom(ZoomSteps[0]);
    EXPECT_FALSE(w.form.MenuViewZoomOut->isEnabled());
    EXPECT_TRUE(w.form.MenuViewActual->isEnabled());
    w.form.SetZoom(std::end(ZoomSteps)[-1]);
    EXPECT_FALSE(w.form.MenuViewZoomIn->isEnabled());
    EXPECT_TRUE(w.form.MenuViewZoomOut->isEnabled());
    w.form.SetPreset(TViewPreset::Globe);
    EXPECT_FALSE(w.form.MenuViewActual->isEnabled()) << "a reprojected view has no pixels of its own";
    EXPECT_TRUE(w.form.ProjectionGroup->actions()[2]->isChecked());
}

TEST(WindowActions, SettingsAreRestoredAtTheNextStart)
{
    TempDir dir;
    const std::string product = SmallProduct(dir, "kept-9km.hdf");
    {
        // The inner block destroys the first window before the second is built, so whatever the
        // second shows has come through the stored settings.
        Window first;
        first.DropAndWait({QString::fromStdString(product)});
        first.form.MenuViewGraticule->trigger();
        first.form.ProjectionGroup->actions()[4]->trigger(); // polar south
        first.form.move(30, 40);
        first.form.resize(700, 520);
        // Lets the move and resize events be handled before the window closes, so that the size
        // kept is the new one.
        QTest::qWait(20);
        first.form.close();
    }
    Window second({}, true);
    EXPECT_TRUE(second.form.Document().Graticule());
    EXPECT_TRUE(second.form.MenuViewGraticule->isChecked());
    EXPECT_EQ(second.form.Preset(), TViewPreset::PolarSouth);
    EXPECT_TRUE(second.form.ProjectionGroup->actions()[4]->isChecked());
    EXPECT_EQ(second.form.RecentFiles(), QStringList{QString::fromStdString(product)});
    EXPECT_EQ(second.form.size(), QSize(700, 520));
    // The second window has opened nothing itself, so the folder its dialog starts in must also
    // come from the first run.
    second.form.MenuFileOpen->trigger();
    EXPECT_EQ(second.openFolders, QStringList{QString::fromStdString(dir.Path().string())});
}

// Line files are added from the File menu and listed there to be removed; a
// file without lines gives its reason and leaves the product and the list as
// they were. The track shows in the native picture and goes with it.
TEST(WindowActions, OverlaysAreAddedListedAndRemoved)
{
    TempDir dir;
    Window w;
    EXPECT_FALSE(w.form.MenuOverlays->isEnabled()) << "nothing to remove";
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "states-9km.hdf"))});
    // Counts the pixels whose three bytes are all 254, the colour this test takes for the
    // overlay's line. It walks the raster itself, three bytes to a pixel, not the widget.
    const auto overlayPixels = [&w] {
        TBitmap& raster = w.form.Document().Raster();
        int count = 0;
        for (int y = 0; y < raster.Height(); ++y)
            for (int x = 0; x < raster.Width(); ++x) {
                const std::uint8_t* pixel = raster.ScanLine(y) + 3 * x;
                count += pixel[0] == 254 && pixel[1] == 254 && pixel[2] == 254;
            }
        return count;
    };
    // The count means something only if the product alone has no such pixel.
    EXPECT_EQ(overlayPixels(), 0);

    const QString track = QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track.gpx";
    // Answers in place of the file dialog. The lambda holds track by reference, so track must
    // outlive its use.
    w.form.AskOverlayFile = [&track](const QString&) { return track; };
    w.form.MenuFileAddOverlay->trigger();
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join("\n").toStdString();
    ASSERT_EQ(w.form.MenuOverlays->actions().size(), 1);
    EXPECT_EQ(w.form.MenuOverlays->actions()[0]->text(), "cruise-track.gpx");
    EXPECT_GT(overlayPixels(), 20);

    const QString cut = QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track-cut.gpx";
    // Called directly, past the menu and its dialog, so that the return value can be checked as
    // well as the message.
    EXPECT_FALSE(w.form.AddOverlay(cut));
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages[0], "Cannot draw the lines of " + cut);
    EXPECT_EQ(w.reasons[0], "The file is not well-formed XML: line 7, column 0: Premature end of document.");
    EXPECT_EQ(w.form.MenuOverlays->actions().size(), 1);
    EXPECT_NE(w.form.Document().Model(), nullptr) << "the product stays";

    // Triggering an entry of this menu removes that overlay. It was the only one, so the menu is
    // disabled again.
    w.form.MenuOverlays->actions()[0]->trigger();
    EXPECT_FALSE(w.form.MenuOverlays->isEnabled());
    EXPECT_EQ(overlayPixels(), 0);
}

// The Recent and Remove Overlay menus are rebuilt when their lists change,
// not with every zoom step: a menu the person has open keeps its entries.
TEST(WindowActions, AZoomStepLeavesTheListMenusAsTheyAre)
{
    TempDir dir;
    Window w;
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "states-9km.hdf"))});
    ASSERT_TRUE(w.form.AddOverlay(QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track.gpx"));
    const std::pair<const char*, QMenu*> menus[] = {{"Open Recent", w.form.MenuRecent},
                                                    {"Remove Overlay", w.form.MenuOverlays}};
    for (const auto& [name, menu] : menus) {
        SCOPED_TRACE(name);
        ASSERT_EQ(menu->actions().size(), 1);
        // A QPointer turns null when its object is deleted. A menu cleared and filled again with
        // the same texts would look the same but is caught here.
        const QPointer<QAction> entry = menu->actions()[0];
        // One step in and one out: two zoom changes, either of which would show a rebuild.
        w.form.MenuViewZoomIn->trigger();
        w.form.MenuViewZoomOut->trigger();
        EXPECT_FALSE(entry.isNull()) << "the entry was deleted and made again";
        EXPECT_EQ(menu->actions().size(), 1);
    }
}

// F1 lists every key an action has, so the list cannot fall behind the
// menus, and the view's own keys.
TEST(WindowActions, F1ListsTheKeysOfEveryAction)
{
    Window w;
    QStringList titles, texts;
    // Collects the title and text in place of the box, so the test does not wait for someone to
    // close it.
    w.form.ShowKeysBox = [&](const QString& title, const QString& text) {
        titles << title;
        texts << text;
    };
    w.Activate();
    QTest::keyClick(w.form.ImageDisplay, Qt::Key_F1);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(titles[0], "Keys");
    int keyed = 0;
    // The search goes through all descendants of the window, so an action with a shortcut is
    // checked whether or not a menu shows it.
    for (const QAction* action : w.form.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            SCOPED_TRACE(action->text().toStdString());
            // The box's text is HTML, so the key has to be escaped in the same way before it is
            // looked for.
            EXPECT_TRUE(texts[0].contains(key.toString(QKeySequence::NativeText).toHtmlEscaped()));
            ++keyed;
        }
    // Without this the loop would also pass if no action had a shortcut at all.
    EXPECT_GT(keyed, 0);
    for (const char* words : {"Open", "Zoom In", "Graticule", "Stop Loading", "Ctrl+Wheel", "Double-click"})
        EXPECT_TRUE(texts[0].contains(words)) << words;
}

// A first run opens at a useful size with a hint in the empty view, which
// goes once a product is shown.
TEST(WindowActions, AFirstRunShowsAHintInAUsefulWindow)
{
    TempDir dir;
    {
        // The settings must go before the form is built, or those of an earlier window would
        // decide its size.
        Window::ClearSettings();
        TFormQuorin first({}, "/nonexistent/no-boundaries.dat");
        const QRect available = first.screen()->availableGeometry();
        // On a screen with 1920 by 1040 available the window must be at least 1200 by 780; with
        // 1280 by 700 available, at least 960 by 525.
        EXPECT_GE(first.width(), std::min(1200, available.width() * 3 / 4));
        EXPECT_GE(first.height(), std::min(800, available.height() * 3 / 4));
        EXPECT_TRUE(available.contains(first.geometry()));
    }
    Window w;
    ASSERT_TRUE(w.form.HintEmptyView->isVisible());
    EXPECT_TRUE(w.form.HintEmptyView->text().contains("Ctrl+O"));
    // A widget's geometry is relative to its parent, so the hint is compared with the viewport's
    // own rectangle.
    EXPECT_TRUE(w.form.ScrollBoxDisplay->viewport()->rect().contains(w.form.HintEmptyView->geometry()));
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "hint-9km.hdf"))});
    EXPECT_FALSE(w.form.HintEmptyView->isVisible());
}

// A folder that refuses the new file gives the system's reason. Root is
// refused files in /sys too, so the case holds for any user.
TEST(WindowActions, SaveViewIntoAFolderThatRefusesSaysWhy)
{
    const int probe = ::open("/sys/.quorin-probe", O_CREAT | O_EXCL | O_WRONLY, 0600);
    // Read straight after the open, before another call can change errno. If the open succeeded,
    // the text goes unused.
    const std::string refusal = std::strerror(errno);
    // Where the folder does accept files there is no refusal to test, so the probe is removed and
    // the test skipped.
    if (probe >= 0) {
        ::close(probe);
        ::unlink("/sys/.quorin-probe");
        GTEST_SKIP() << "/sys takes new files here";
    }
    TempDir dir;
    Window w;
    w.DropAndWait({QString::fromStdString(SmallProduct(dir, "refused-9km.hdf"))});
    w.saveAnswer = "/sys/view.png";
    w.form.MenuFileSaveView->trigger();
    EXPECT_EQ(w.messages, QStringList{"Cannot write /sys/view.png"});
    // The reason is compared with what the probe met, not with a fixed text, as the system may
    // refuse root and other users for different reasons.
    EXPECT_EQ(w.reasons, QStringList{QString::fromStdString(refusal)});
}
