// SPDX-License-Identifier: GPL-3.0-or-later
// The window's comparison: the swipe shows the other product right of the
// divider, S switches to the change, the panel gives the figures, and what
// cannot be compared is told and changes nothing.
#include "Bitmap.h"
#include "ComparisonOverlay.h"
#include "LegendOverlay.h"
#include "NativeGraticuleOverlay.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "TempDir.h"
#include "WindowFixture.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <set>

using namespace quorin;

namespace {

QImage ViewportPicture(TFormQuorin& form)
{
    return form.ScrollBoxDisplay->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

// The colours of a column of the viewport, over the middle half of its height.
std::set<QRgb> ColumnColours(const QImage& picture, int x)
{
    std::set<QRgb> colours;
    for (int y = picture.height() / 4; y < 3 * picture.height() / 4; ++y)
        colours.insert(picture.pixel(x, y));
    return colours;
}

// The pixels of a picture in the colour of the person's own lines.
int UserLinePixels(const TBitmap* picture)
{
    int count = 0;
    for (int y = 0; picture && y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
            const std::uint8_t* pixel = picture->ScanLine(y) + 3 * x;
            count += pixel[0] == 254 && pixel[1] == 254 && pixel[2] == 254;
        }
    return count;
}

bool WaitForComparison(TFormQuorin& form)
{
    return QTest::qWaitFor([&form] { return !form.ComparisonRunning(); }, 60000);
}

} // namespace

TEST(WindowCompare, TheSwipeShowsTheOtherProductRightOfTheDividerAndSShowsTheChange)
{
    PatternWindow window;
    // The other product holds one value everywhere: one colour right of the
    // divider, the pattern's many left of it.
    const std::string constant = window.dir.File("constant-9km.hdf");
    WriteProduct(constant, SmallThreshold + 1);
    const std::string copy = window.dir.File("copy-9km.hdf");
    WritePatternProduct(copy);

    struct Case {
        const char* name;
        std::string other;
        bool rightIsOneColour;
        bool changeIsWhite;
    };
    const std::vector<Case> cases = {
        {"against a field of one value", constant, true, false},
        {"against a copy of itself", copy, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window.form.CompareWith(QString::fromStdString(c.other)));
        ASSERT_TRUE(WaitForComparison(window.form));
        ASSERT_TRUE(window.form.Comparing()) << window.messages.join("\n").toStdString();
        EXPECT_TRUE(window.form.ComparisonPanel->isVisible());
        EXPECT_TRUE(window.form.ComparisonFigures->toPlainText().contains("Compared cells: 9331200"))
            << window.form.ComparisonFigures->toPlainText().toStdString();
        EXPECT_FALSE(window.form.ShowingChange());

        QImage picture = ViewportPicture(window.form);
        const int width = picture.width();
        EXPECT_GT(ColumnColours(picture, width / 4).size(), 1u) << "the product left of the divider";
        EXPECT_EQ(ColumnColours(picture, 3 * width / 4).size() == 1, c.rightIsOneColour) << "the other right of it";

        window.form.SwitchComparisonView();
        EXPECT_TRUE(window.form.ShowingChange());
        picture = ViewportPicture(window.form);
        const std::set<QRgb> change = ColumnColours(picture, width / 4);
        EXPECT_EQ(change == std::set<QRgb>{qRgb(255, 255, 255)}, c.changeIsWhite);
        const QString title = window.form.LegendDisplay->Title();
        EXPECT_TRUE(title.contains("log10(A/B)") && title.contains("A pattern-9km.hdf") &&
                    title.contains("B " + QFileInfo(QString::fromStdString(c.other)).fileName()))
            << title.toStdString();
        // The read-out names the change under the pointer.
        window.MoveMouseInArea(QPoint(width / 4, picture.height() / 2));
        const QString readout = window.form.StatusPanel2->text();
        EXPECT_TRUE(readout.startsWith("change ") && readout.contains("log10(A/B)")) << readout.toStdString();
        EXPECT_EQ(readout.startsWith("change 0 "), c.changeIsWhite) << readout.toStdString();
        // Beside it, the values of A and B, not a value of the product's
        // scale read from the change's colour.
        const QString sides = window.form.StatusPanel1->text();
        EXPECT_TRUE(sides.startsWith("A ") && sides.contains(", B ")) << sides.toStdString();
        window.form.SwitchComparisonView();
        EXPECT_FALSE(window.form.ShowingChange());
    }

    // The native graticule, drawn over the map at the screen's resolution,
    // and the legend stay over both sides of the swipe.
    window.form.MenuViewGraticule->trigger();
    const QObjectList stack = window.form.ScrollBoxDisplay->viewport()->children(); // bottom first
    EXPECT_LT(stack.indexOf(window.form.ComparisonDisplay), stack.indexOf(window.form.GraticuleDisplay));
    EXPECT_LT(stack.indexOf(window.form.ComparisonDisplay), stack.indexOf(window.form.LegendDisplay));
    window.form.MenuViewGraticule->trigger();

    // The person's own lines come and go on both sides as on the map.
    ASSERT_TRUE(window.form.CompareWith(QString::fromStdString(constant)));
    ASSERT_TRUE(WaitForComparison(window.form));
    const ComparisonOverlay& overlay = *window.form.ComparisonDisplay;
    struct Lines {
        const char* name;
        bool added;
    };
    for (const Lines& step : {Lines{"a track added", true}, Lines{"the track removed", false}}) {
        SCOPED_TRACE(step.name);
        if (step.added)
            ASSERT_TRUE(window.form.AddOverlay(QUORIN_SOURCE_DIR "/tests/commands/fixtures/cruise-track.gpx"));
        else
            window.form.RemoveOverlay(0);
        EXPECT_EQ(UserLinePixels(overlay.OtherPicture()) > 0, step.added);
        EXPECT_EQ(UserLinePixels(overlay.ChangePicture()) > 0, step.added);
    }

    // Another product ends the comparison.
    window.DropAndWait({QString::fromStdString(copy)});
    EXPECT_FALSE(window.form.Comparing());
    EXPECT_FALSE(window.form.ComparisonPanel->isVisible());
}

TEST(WindowCompare, WhatCannotBeComparedIsToldAndChangesNothing)
{
    PatternWindow window;
    namespace nf = ncfixture;
    const std::string unnested = window.dir.File("seven-rows.nc");
    nf::Write(unnested, nf::Grid(7, 8, {"chlor_a", NC_FLOAT, {}, std::vector<double>(56, 1), {}}));
    const std::string missing = window.dir.File("missing.hdf");
    struct Case {
        const char* name;
        std::string other;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"grids that do not nest", unnested, "Cannot compare grids"},
        {"no such file", missing, "missing.hdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.messages.clear();
        ASSERT_TRUE(window.form.CompareWith(QString::fromStdString(c.other)));
        ASSERT_TRUE(WaitForComparison(window.form));
        EXPECT_FALSE(window.form.Comparing());
        ASSERT_EQ(window.messages.size(), 1);
        EXPECT_TRUE(window.messages.front().contains(QString::fromStdString(c.message)))
            << window.messages.front().toStdString();
    }
}
