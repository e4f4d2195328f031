// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScaleController.h"

#include "ColourScaleDialog.h"
#include "ScaleChoiceText.h"
#include "Session.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>

namespace quorin {

namespace {

// Six significant digits in the shorter of plain and exponent form, so the float 0.1, which widens
// to 0.10000000149, reads "0.1".
QString NumberText(float value)
{
    return QString::number(double(value), 'g', 6);
}

} // namespace

TColourScaleController::TColourScaleController(QWidget* window, TSession& session) : FWindow(window), FSession(session)
{
    FAction = new QAction("Colour &Scale...", window);
    QObject::connect(FAction, &QAction::triggered, window, [this] { Ask(); });
    FSession.Listen({.Shown = [this] { Update(); }});
    // Listening covers products shown from now on; this call sets the action for the document as
    // it stands.
    Update();
}

void TColourScaleController::Update()
{
    FAction->setEnabled(FSession.Document().Model() != nullptr);
}

void TColourScaleController::Ask()
{
    const TProductModelPtr model = FSession.Document().Model();
    // The action is disabled without a product, but Ask is public and can be called directly.
    if (!model)
        return;
    const bool chlorophyll = model->Scale == TValueScale::Chlorophyll;
    ColourScaleDialog dialog(FWindow, QString::fromStdString(model->Variable), NumberText(model->DisplayMin),
                             NumberText(model->DisplayMax), ScaleChoiceTextOf(FSession.Document().ScaleChoice()));
    // Only the text of entry 0 changes. Its data stays the empty word, so Text() still reports the
    // product's own scale.
    dialog.ScaleBox->setItemText(0, QString("The product's own (%1)")
                                        .arg(chlorophyll || model->Scale == TValueScale::Logarithmic ? "logarithmic"
                                                                                                     : "linear"));
    // The lambda holds its own model pointer, so each OK is checked against the product the dialog
    // was opened for.
    dialog.CheckChoice = [model](const TScaleChoice& choice) { return ScaleProblemFor(*model, choice); };
    if (dialog.exec() == QDialog::Accepted)
        SetColourScale(dialog.Choice());
}

bool TColourScaleController::SetColourScale(const TScaleChoice& choice)
{
    return FSession.SetColourScale(choice);
}

} // namespace quorin
