// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentFiles.h"

#include <QFileInfo>

namespace quorin {

namespace {

// Folders longer than this lose their middle: their start and the folders
// nearest the file tell entries apart best.
constexpr qsizetype FolderLength = 48;

QString Elided(const QString& folder)
{
    if (folder.size() <= FolderLength)
        return folder;
    const qsizetype head = FolderLength / 3;
    const qsizetype tail = FolderLength - head - 1;
    return folder.left(head) + QChar(0x2026) + folder.right(tail);
}

} // namespace

QString RecentMenuText(const QStringList& recent, qsizetype index)
{
    const QFileInfo file(recent[index]);
    const QString name = file.fileName();
    bool shared = false;
    for (qsizetype other = 0; other < recent.size() && !shared; ++other)
        shared = other != index && QFileInfo(recent[other]).fileName() == name;
    QString text = shared ? name + QString::fromUtf8(" \u2014 ") + Elided(file.absolutePath()) : name;
    return text.replace('&', "&&");
}

} // namespace quorin
