// SPDX-License-Identifier: GPL-3.0-or-later
// View > Colour Scale...: the dialog, and the choice kept for each variable.
#include "ColourScaleDialog.h"
#include "LegendOverlay.h"
#include "NetCdfFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <fstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// Tests of the colour scale choice, first in the dialog by itself and then in the whole window.
// The dialog tests fill its text fields, call accept() directly and read back the result, the
// complaint and the parsed choice. The window tests drop small netCDF products, set a scale and
// look at three places it shows: a raster pixel, the legend's boxes and the QSettings keys. Those
// settings outlive a Window: one made with keepSettings starts from what the window before it
// saved, while a plain one clears them first.
std::string NetCdfProduct(TempDir& dir, const char* variable, const char* scale, float min, float max)
{
    std::vector<double> values(90 * 180);
    // A value depends on its column alone, so every row runs from min in column 0 to max in column
    // 179. With -2 to 45, column 170 holds -2 + 47 * 170 / 179, about 42.6.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = min + (max - min) * double(i % 180) / 179.0;
    // The variable names the file too, so products of different variables can share one folder; a
    // second one of the same variable would overwrite the first.
    const std::string path = dir.File(std::string(variable) + ".nc");
    nf::Write(path, nf::Grid(90, 180, {variable, NC_FLOAT, {}, values,
                                       {nf::Text("display_scale", scale), nf::Number("display_min", NC_FLOAT, {min}),
                                        nf::Number("display_max", NC_FLOAT, {max}), nf::Text("units", "u")}}));
    return path;
}

TScaleChoice Range(float min, float max, std::optional<bool> logarithmic = std::nullopt)
{
    TScaleChoice choice;
    choice.Range = TScaleRange{min, max};
    // Left as nullopt, the choice says nothing about the scaling, which differs from false, an
    // explicit linear scale.
    choice.Logarithmic = logarithmic;
    return choice;
}

} // namespace

TEST(ColourScaleDialog, OkTakesOnlyAChoiceThatMakesSense)
{
    TempDir dir;
    const std::string table = dir.File("t.cpt");
    // The temporary stream closes at the end of the statement, so the whole table is on disk
    // before a dialog reads it.
    std::ofstream(table) << "0 0 0 0 10 255 255 255\n";
    const std::string damaged = dir.File("damaged.cpt");
    std::ofstream(damaged) << "0 0 0 0 10 255 255\n";
    const std::string missing = dir.File("none.cpt");
    struct Case {
        const char* name;
        TScaleChoiceText text;
        std::string refusal; // the start of the complaint; "" when OK closes the dialog
    };
    // The texts stand in the order minimum, maximum, scale, table. The last row is sound in
    // itself, a rising range with no scale named, so only the CheckChoice hook below can turn it
    // down.
    const std::vector<Case> cases = {
        {"nothing: the product's own", {}, ""},
        {"a logarithmic range", {"0.1", "10", "log", ""}, ""},
        {"a table alone", {"", "", "", table}, ""},
        {"a range without its maximum", {"1", "", "", ""}, "The range takes two numbers"},
        {"a range that is no number", {"1", "ten", "", ""}, "The range takes two numbers"},
        {"a falling range", {"5", "1", "", ""}, "The range makes no sense: the range's minimum 5 is not below"},
        {"a logarithmic range from 0", {"0", "10", "log", ""}, "The range makes no sense: a logarithmic scale needs"},
        {"a missing table", {"", "", "", missing}, "Cannot read the colour table " + missing + ": No such file"},
        {"a damaged table", {"", "", "", damaged}, damaged + ":1: a slice takes"},
        {"a scale the product cannot take", {"-1", "1", "", ""}, "refused for the product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourScaleDialog dialog(nullptr, "sst", "-2", "45", {});
        // An empty string means no objection. The range is tested for presence first, because a
        // choice of a table alone has none to look into.
        dialog.CheckChoice = [](const TScaleChoice& choice) {
            return choice.Range && choice.Range->Min < 0 ? "refused for the product" : "";
        };
        dialog.SetText(c.text);
        dialog.accept();
        // A QDialog's result is Rejected until it is accepted, so a refused OK shows as a result
        // that has not changed.
        EXPECT_EQ(dialog.result(), c.refusal.empty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_TRUE(dialog.Problem().toStdString().starts_with(c.refusal)) << dialog.Problem().toStdString();
        if (c.refusal.empty()) {
            // Text to choice and back must give what was typed: "0.1" has to return as "0.1",
            // without further digits from the conversion.
            const TScaleChoiceText back = ScaleChoiceTextOf(dialog.Choice());
            EXPECT_EQ(back.Min, c.text.Min);
            EXPECT_EQ(back.Max, c.text.Max);
            EXPECT_EQ(back.Scale, c.text.Scale);
            EXPECT_EQ(back.Palette, c.text.Palette);
            // The choice carries the table already read, not only its path, and no table at all
            // when the field was empty.
            EXPECT_EQ(dialog.Choice().Palette != nullptr, !c.text.Palette.empty());
        }
    }
}

TEST(ColourScaleDialog, ResetEmptiesEveryFieldForTheProductsOwnScale)
{
    ColourScaleDialog dialog(nullptr, "sst", "-2", "45", {"1", "2", "linear", "/some/table.cpt"});
    EXPECT_EQ(dialog.MinEdit->text(), "1");
    EXPECT_EQ(dialog.ScaleBox->currentData().toString(), "linear");
    dialog.Reset();
    const TScaleChoiceText text = dialog.Text();
    // The joined text is empty only if all four fields are.
    EXPECT_EQ(text.Min + text.Max + text.Scale + text.Palette, "");
    EXPECT_EQ(dialog.MinEdit->placeholderText(), "-2") << "the product's own range as the hint";
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Choice().Empty());
}

// Every row's label takes its ampersand as the key to its first field and
// shows none.
TEST(ColourScaleDialog, EveryLabelHasItsKeyAndShowsNoAmpersand)
{
    ColourScaleDialog dialog(nullptr, "chlor_a", "0.01", "60", {});
    dialog.show();
    int labelled = 0;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->text().contains('&'))
            continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_NE(label->buddy(), nullptr) << "a label without a buddy shows its ampersand";
        ++labelled;
    }
    // The count keeps the loop from passing merely because it found no label with an ampersand.
    EXPECT_EQ(labelled, 3);
}

// The choice belongs to the variable: kept in the settings, applied to the
// next product of the variable, and to no other.
TEST(WindowColourScale, AChoiceIsKeptForItsVariableAndAppliedWhenOneOpens)
{
    TempDir dir;
    const QString sst = QString::fromStdString(NetCdfProduct(dir, "sst", "linear", -2, 45));
    const QString kd = QString::fromStdString(NetCdfProduct(dir, "Kd_490", "log", 0.01f, 5));
    // Read in a window of its own with cleared settings, so this is the colour under the product's
    // own scale. The window is gone before the next one opens.
    const TColor ownColour = [&] {
        Window w;
        w.DropAndWait({sst});
        return w.form.Document().Raster().Pixel(170, 40);
    }();
    {
        Window w;
        w.DropAndWait({sst});
        EXPECT_TRUE(w.form.MenuViewColourScale->isEnabled());
        EXPECT_EQ(w.form.LegendDisplay->BoxCount(), 0u);
        // The pixel read below holds about 42.6, inside the product's own range but above this
        // one, so its colour has to change.
        ASSERT_TRUE(w.form.SetColourScale(Range(0, 10, false)));
        EXPECT_TRUE(w.form.Document().Colours().Chosen());
        EXPECT_EQ(w.form.LegendDisplay->BoxCount(), 3u);
        // Far above 10: the ramp's high end now, where the own scale had another colour.
        EXPECT_EQ(w.form.Document().Raster().Pixel(170, 40), RGBColour(255, 85, 51));
        EXPECT_NE(ownColour, RGBColour(255, 85, 51));
        const QSettings settings;
        EXPECT_EQ(settings.value("colourScale/sst/min").toString(), "0");
        EXPECT_EQ(settings.value("colourScale/sst/max").toString(), "10");
        EXPECT_EQ(settings.value("colourScale/sst/scale").toString(), "linear");
        // No table was chosen, so the key is absent rather than stored empty.
        EXPECT_FALSE(settings.contains("colourScale/sst/palette"));
        EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join("\n").toStdString();
    }
    {
        // keepSettings is what carries the choice over: a plain Window would clear it in its
        // constructor.
        Window w({}, true);
        w.DropAndWait({kd});
        EXPECT_FALSE(w.form.Document().Colours().Chosen()) << "another variable keeps its own scale";
        EXPECT_EQ(w.form.LegendDisplay->BoxCount(), 0u);
        // The same window goes from one variable to the other, so the kept choice has to be looked
        // up at each load and not just at start-up.
        w.DropAndWait({sst});
        EXPECT_TRUE(w.form.Document().Colours().Chosen());
        EXPECT_EQ(w.form.Document().Raster().Pixel(170, 40), RGBColour(255, 85, 51));
        EXPECT_EQ(w.form.LegendDisplay->BoxCount(), 3u);
        // Back to the product's own scale: nothing is kept.
        ASSERT_TRUE(w.form.SetColourScale({}));
        EXPECT_FALSE(w.form.Document().Colours().Chosen());
        // The colour returns without the product being dropped again.
        EXPECT_EQ(w.form.Document().Raster().Pixel(170, 40), ownColour);
        EXPECT_FALSE(QSettings().value("colourScale/sst/min").isValid());
    }
}

TEST(WindowColourScale, AScaleThatCannotShowTheProductIsRefusedWithItsReason)
{
    TempDir dir;
    const QString sst = QString::fromStdString(NetCdfProduct(dir, "sst", "linear", -2, 45));
    Window w;
    w.DropAndWait({sst});
    // Only the scaling is chosen. The range stays the product's own, -2 to 45, and its minimum
    // rules out a logarithm.
    TScaleChoice log;
    log.Logarithmic = true;
    EXPECT_FALSE(w.form.SetColourScale(log));
    EXPECT_FALSE(w.form.Document().Colours().Chosen());
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.reasons.front().toStdString(), "a logarithmic scale needs a range above 0, not -2 to 45");
    EXPECT_FALSE(QSettings().value("colourScale/sst/scale").isValid()) << "nothing kept";
}

TEST(WindowColourScale, AKeptTableThatIsGoneLeavesTheProductsOwnScaleAndSaysWhy)
{
    TempDir dir;
    const QString sst = QString::fromStdString(NetCdfProduct(dir, "sst", "linear", -2, 45));
    const std::string table = dir.File("t.cpt");
    std::ofstream(table) << "-2 0 0 0 45 255 255 255\n";
    {
        Window w;
        w.DropAndWait({sst});
        TScaleChoice choice;
        choice.PaletteFile = table;
        // The caller reads the table and hands it over with its path. The settings keep the path,
        // so a later window has to read the file again.
        choice.Palette = std::make_shared<const TCptPalette>(ReadCptPalette(table));
        ASSERT_TRUE(w.form.SetColourScale(choice));
        EXPECT_TRUE(w.form.Document().Colours().TableColours());
        EXPECT_EQ(QSettings().value("colourScale/sst/palette").toString().toStdString(), table);
    }
    // Removed after the first window has closed and before the next opens, so the failure falls on
    // the kept choice and not on setting it.
    std::filesystem::remove(table);
    Window w({}, true);
    w.DropAndWait({sst});
    EXPECT_FALSE(w.form.Document().Colours().Chosen());
    // Asserted, since front() on an empty list is undefined.
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages.front().toStdString(), "Cannot read the colour table " + table);
    EXPECT_EQ(w.reasons.front().toStdString(), "No such file or directory");
}
