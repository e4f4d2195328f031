// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistryVariables.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace quorin {

const char* const RegistryVendor = "Corvanel";
const char* const AppPathsKey = "App Paths";

// The native format is the user's registry hive on Windows and the user's
// configuration folder elsewhere.
std::string ReadAppPath(const std::string& valueName)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, RegistryVendor, AppPathsKey);
    // Only the user's own App Paths section: no vendor-wide or system-wide
    // section stands in for a missing value.
    settings.setFallbacksEnabled(false);
    const QVariant value = settings.value(QString::fromStdString(valueName));
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString().toStdString();
}

} // namespace quorin
