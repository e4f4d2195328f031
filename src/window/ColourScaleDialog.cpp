// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScaleDialog.h"

#include "ProductError.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorin {

namespace {
// The scale box's entries and the words they stand for.
struct TScaleEntry {
    const char* Title;
    // Stored as the entry's item data: Text() reads it back and SetText() searches for it.
    const char* Word;
};
// The product's own entry must stay first: SetText() falls back to index 0, and the controller
// rewrites the text of item 0 to name the product's measure.
constexpr TScaleEntry ScaleEntries[] = {{"The product's own", ""}, {"Logarithmic", "log"}, {"Linear", "linear"}};

std::string Trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}
} // namespace

ColourScaleDialog::ColourScaleDialog(QWidget* parent, const QString& variable, const QString& ownMin,
                                     const QString& ownMax, const TScaleChoiceText& current)
    : QDialog(parent)
{
    setWindowTitle("Colour Scale of " + variable);
    // Only the default. The Browse button calls whatever the member holds at the click, so a
    // replacement set after construction takes effect.
    AskPaletteFile = [this](const QString& current) {
        return QFileDialog::getOpenFileName(this, "Colour Table", current, "CPT colour tables (*.cpt);;All files (*)");
    };
    MinEdit = new QLineEdit(this);
    MinEdit->setPlaceholderText(ownMin);
    MaxEdit = new QLineEdit(this);
    MaxEdit->setPlaceholderText(ownMax);
    ScaleBox = new QComboBox(this);
    for (const TScaleEntry& entry : ScaleEntries)
        ScaleBox->addItem(entry.Title, QString(entry.Word));
    PaletteEdit = new QLineEdit(this);
    PaletteEdit->setPlaceholderText("the product's own colours");
    auto* browse = new QPushButton("Browse...", this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = AskPaletteFile(PaletteEdit->text());
        // A cancelled file dialog answers with an empty string, and the path already entered then
        // stays.
        if (!file.isEmpty())
            PaletteEdit->setText(file);
    });
    auto* range = new QHBoxLayout;
    range->addWidget(MinEdit);
    range->addWidget(new QLabel("to", this));
    range->addWidget(MaxEdit);
    auto* palette = new QHBoxLayout;
    palette->addWidget(PaletteEdit, 1);
    palette->addWidget(browse);
    // A row of several widgets gets no buddy from the form: without one a
    // label shows its ampersand instead of taking it as the row's key.
    const auto labelFor = [this](const char* text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto* form = new QFormLayout;
    form->addRow(labelFor("&Range:", MinEdit), range);
    form->addRow("&Scale:", ScaleBox);
    form->addRow(labelFor("Colour &table:", PaletteEdit), palette);

    FProblem = new QLabel(this);
    FProblem->setWordWrap(true);
    FProblem->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, this);
    // OK goes to the override of accept(), which closes the dialog only when the choice passes its
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &ColourScaleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ColourScaleDialog::reject);
    buttons->button(QDialogButtonBox::Reset)->setText("Reset to the Product's Scale");
    // The Reset button's role triggers neither accepted nor rejected, so it needs a connection of
    // its own, and pressing it leaves the dialog open.
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this, &ColourScaleDialog::Reset);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FProblem);
    layout->addWidget(buttons);
    // Last, since it writes to fields that must all exist by now.
    SetText(current);
}

// The fields as typed, without surrounding blanks and not yet checked; accept() is where they are
// parsed.
TScaleChoiceText ColourScaleDialog::Text() const
{
    return {Trimmed(MinEdit), Trimmed(MaxEdit), ScaleBox->currentData().toString().toStdString(), Trimmed(PaletteEdit)};
}

void ColourScaleDialog::SetText(const TScaleChoiceText& text)
{
    MinEdit->setText(QString::fromStdString(text.Min));
    MaxEdit->setText(QString::fromStdString(text.Max));
    // findData gives -1 for a word that no entry carries, and the box then shows the product's own
    // scale instead of no entry at all.
    const int index = ScaleBox->findData(QString::fromStdString(text.Scale));
    ScaleBox->setCurrentIndex(index >= 0 ? index : 0);
    PaletteEdit->setText(QString::fromStdString(text.Palette));
}

QString ColourScaleDialog::Problem() const
{
    // The text counts even when the label is not visible, because a child of a dialog that is not
    // on screen reports itself as invisible.
    return FProblem->isVisible() || !FProblem->text().isEmpty() ? FProblem->text() : QString();
}

void ColourScaleDialog::Reset()
{
    // An empty text clears the three line edits, and its empty scale word selects entry 0. The
    // accepted choice is not touched: the reset takes effect only through OK.
    SetText({});
    FProblem->clear();
    FProblem->hide();
}

// Parses the fields into FChoice, then asks CheckChoice, and closes only when neither finds a
// problem. FChoice is the parser's target on a refused attempt too, so read Choice() only after
// the dialog was accepted.
void ColourScaleDialog::accept()
{
    std::string problem;
    try {
        problem = ParseScaleChoice(Text(), FChoice);
        // The check by the owner is optional and sees only a choice that parsed.
        if (problem.empty() && CheckChoice)
            problem = CheckChoice(FChoice);
    } catch (const std::exception& error) {
        // An exception is shown like any other problem: its message, then its reason after a colon
        // if it has one.
        const std::string reason = ReasonOf(error);
        problem = std::string(error.what()) + (reason.empty() ? "" : ": " + reason);
    }
    if (!problem.empty()) {
        FProblem->setText(QString::fromStdString(problem));
        FProblem->show();
        // Without the call of QDialog::accept() the dialog stays open with the fields as typed, so
        // the user can correct them.
        return;
    }
    QDialog::accept();
}

} // namespace quorin
