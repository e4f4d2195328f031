// SPDX-License-Identifier: GPL-3.0-or-later
#include "EscapeWatch.h"

#include <QKeyEvent>

namespace quorin {

// Calls back on each Esc press among the events of one object, which also owns the filter, and
// lets the event go on to it.
EscapeWatch::EscapeWatch(QObject* watched, std::function<void()> pressed) : QObject(watched), FPressed(std::move(pressed))
{
    watched->installEventFilter(this);
}

bool EscapeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        FPressed();
    return QObject::eventFilter(watched, event);
}

} // namespace quorin
