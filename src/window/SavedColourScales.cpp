// SPDX-License-Identifier: GPL-3.0-or-later
#include "SavedColourScales.h"

#include <QSettings>
#include <QString>
#include <utility>

namespace quorin {

namespace {

// Keeps a colour scale per variable in QSettings as four text values under one group. Saving and
// reading build the group's path with the same helper, so a scale is found again under the name it
// was saved with.
constexpr const char* ScaleGroup = "colourScale";
constexpr const char* MinKey = "min";
constexpr const char* MaxKey = "max";
constexpr const char* ScaleKey = "scale";
constexpr const char* PaletteKey = "palette";

// The settings group of a variable; a '/' in its name would open a group
// of its own.
QString VariableGroup(const std::string& variable)
{
    QString name = QString::fromStdString(variable);
    name.replace('/', '_').replace('\\', '_');
    // For example, "a/b" gives "colourScale/a_b", and an empty name gives "colourScale/_".
    return QString(ScaleGroup) + "/" + (name.isEmpty() ? QString("_") : name);
}

} // namespace

TScaleChoiceText SavedScaleText(const std::string& variable)
{
    QSettings settings;
    settings.beginGroup(VariableGroup(variable));
    // A key that was not written reads as an invalid QVariant, which becomes an empty string.
    return {settings.value(MinKey).toString().toStdString(), settings.value(MaxKey).toString().toStdString(),
            settings.value(ScaleKey).toString().toStdString(), settings.value(PaletteKey).toString().toStdString()};
}

void SaveScale(const std::string& variable, const TScaleChoice& choice)
{
    QSettings settings;
    // Removed before writing, since empty fields are skipped below and would otherwise keep their
    // earlier values; for an empty choice this removal is the whole work.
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

} // namespace quorin
