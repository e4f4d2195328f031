// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ScaleChoiceText.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace quorin {

// View > Colour Scale...: the range, the measure and the colour table a
// variable is shown in, each left empty for the product's own. OK takes
// only a choice that makes sense (its table read); Reset empties every
// field, back to the product's own scale.
class ColourScaleDialog : public QDialog {
public:
    // `own`: the product's own scale in words, shown as the fields' hints.
    ColourScaleDialog(QWidget* parent, const QString& variable, const QString& ownMin, const QString& ownMax,
                      const TScaleChoiceText& current);

    TScaleChoiceText Text() const;
    void SetText(const TScaleChoiceText& text);
    // The choice OK accepted.
    const TScaleChoice& Choice() const { return FChoice; }
    // Why OK was refused; empty while nothing was refused.
    QString Problem() const;

    // Why a choice cannot show the product ("" when it can): OK refuses it.
    std::function<std::string(const TScaleChoice&)> CheckChoice;
    // Asks for a colour table file (a file dialog; tests replace it).
    std::function<QString(const QString& current)> AskPaletteFile;

    void accept() override;
    void Reset();

    QLineEdit* MinEdit = nullptr;
    QLineEdit* MaxEdit = nullptr;
    QComboBox* ScaleBox = nullptr;
    QLineEdit* PaletteEdit = nullptr;

private:
    QLabel* FProblem = nullptr;
    TScaleChoice FChoice;
};

} // namespace quorin
