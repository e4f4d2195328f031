// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

namespace quorin {

// The Open Recent entry of `recent[index]`: its file name, and when another
// entry has the same name, its folder too ("NAME — FOLDER"), cut in the
// middle when long. Ampersands are doubled so that a menu shows them.
QString RecentMenuText(const QStringList& recent, qsizetype index);

} // namespace quorin
