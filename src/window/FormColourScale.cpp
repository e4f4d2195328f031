// SPDX-License-Identifier: GPL-3.0-or-later
// The person's own colour scale of each variable: chosen in View > Colour
// Scale..., kept in the settings under the variable's name and applied
// whenever a product of that variable opens.
#include "QuorinForm.h"

#include "ColourScaleDialog.h"
#include "ProductError.h"
#include "RasterView.h"
#include "ScaleChoiceText.h"

#include <QAction>
#include <QComboBox>
#include <QSettings>

namespace quorin {

namespace {

// Lets the person choose a colour scale for the variable shown and brings it back for later
// products of that variable. A choice passes from the dialog to SetColourScale, which checks it,
// gives it to the document and saves it as up to four texts. ApplySavedColourScale reads those
// texts back, parses them and checks the result against the product now open. Both paths go
// through ScaleProblemFor, since a scale that suits one product may not suit another.
constexpr const char* ScaleGroup = "colourScale";
constexpr const char* MinKey = "min";
constexpr const char* MaxKey = "max";
constexpr const char* ScaleKey = "scale";
constexpr const char* PaletteKey = "palette";

// The settings group of a variable; a '/' in its name would open a group
// of its own.
QString VariableGroup(const std::string& variable)
{
    // For example "chl/a" gives "colourScale/chl_a", and an empty name gives "colourScale/_".
    QString name = QString::fromStdString(variable);
    name.replace('/', '_').replace('\\', '_');
    return QString(ScaleGroup) + "/" + (name.isEmpty() ? QString("_") : name);
}

TScaleChoiceText SavedText(const std::string& variable)
{
    QSettings settings;
    settings.beginGroup(VariableGroup(variable));
    // A key that was never written reads as an empty text, so a variable without a saved scale
    // gives four empty texts.
    return {settings.value(MinKey).toString().toStdString(), settings.value(MaxKey).toString().toStdString(),
            settings.value(ScaleKey).toString().toStdString(), settings.value(PaletteKey).toString().toStdString()};
}

void Save(const std::string& variable, const TScaleChoice& choice)
{
    QSettings settings;
    // The whole group goes first, so that a limit or palette left out of the new choice does not
    // survive from an older one; an empty choice thus leaves nothing kept.
    settings.remove(VariableGroup(variable));
    if (choice.Empty())
        return;
    const TScaleChoiceText text = ScaleChoiceTextOf(choice);
    settings.beginGroup(VariableGroup(variable));
    const std::pair<const char*, const std::string*> values[] = {
        {MinKey, &text.Min}, {MaxKey, &text.Max}, {ScaleKey, &text.Scale}, {PaletteKey, &text.Palette}};
    for (const auto& [key, value] : values)
        if (!value->empty())
            settings.setValue(key, QString::fromStdString(*value));
}

QString NumberText(float value)
{
    // Six significant digits: 0.01234567 becomes "0.0123457".
    return QString::number(double(value), 'g', 6);
}

} // namespace

void TFormQuorin::CreateColourScaleAction()
{
    MenuViewColourScale = new QAction("Colour &Scale...", this);
    connect(MenuViewColourScale, &QAction::triggered, this, [this] { AskColourScale(); });
}

void TFormQuorin::AskColourScale()
{
    const TProductModelPtr model = FDocument.Model();
    if (!model)
        return;
    const bool chlorophyll = model->Scale == TValueScale::Chlorophyll;
    ColourScaleDialog dialog(this, QString::fromStdString(model->Variable), NumberText(model->DisplayMin),
                             NumberText(model->DisplayMax), ScaleChoiceTextOf(FDocument.ScaleChoice()));
    dialog.ScaleBox->setItemText(0, QString("The product's own (%1)")
                                        .arg(chlorophyll || model->Scale == TValueScale::Logarithmic ? "logarithmic"
                                                                                                     : "linear"));
    // SetColourScale repeats this check, so that it also covers a choice that does not come from
    // the dialog.
    dialog.CheckChoice = [model](const TScaleChoice& choice) { return ScaleProblemFor(*model, choice); };
    if (dialog.exec() == QDialog::Accepted)
        SetColourScale(dialog.Choice());
}

bool TFormQuorin::SetColourScale(const TScaleChoice& choice)
{
    const TProductModelPtr model = FDocument.Model();
    if (!model)
        return false;
    // Checked before anything changes: a refused choice leaves the document and the settings as
    // they were.
    if (const std::string problem = ScaleProblemFor(*model, choice); !problem.empty()) {
        ShowProblem("The colour scale cannot show " + model->Variable + ".", problem);
        return false;
    }
    FDocument.SetScaleChoice(choice);
    Save(model->Variable, choice);
    UpdateLegend();
    ImageDisplay->Invalidate();
    UpdateReadout();
    return true;
}

void TFormQuorin::ApplySavedColourScale()
{
    const TProductModelPtr model = FDocument.Model();
    if (!model)
        return;
    const TScaleChoiceText text = SavedText(model->Variable);
    if (text.Min.empty() && text.Max.empty() && text.Scale.empty() && text.Palette.empty())
        return;
    TScaleChoice choice;
    std::string problem;
    try {
        problem = ParseScaleChoice(text, choice);
    } catch (const std::exception& error) {
        // The table kept for the variable is gone or damaged: the product's
        // own scale, and the reason why.
        ShowProblem(error.what(), ReasonOf(error));
        return;
    }
    // Only a choice that parsed without a problem is checked against the product. Either problem
    // ends in the message below: the document keeps the scale it had, and the saved texts stay in
    // the settings.
    if (problem.empty())
        problem = ScaleProblemFor(*model, choice);
    if (!problem.empty()) {
        ShowProblem("The colour scale kept for " + model->Variable + " cannot show this product.", problem);
        return;
    }
    // Unlike SetColourScale, this does not refresh the legend, the view or the read-out.
    FDocument.SetScaleChoice(choice);
}

} // namespace quorin
