// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmptyViewHint.h"

#include <QEvent>

namespace quorin {

// Keeps a grey label in the middle of its parent: the constructor sizes it to its text and watches
// the parent, and each Resize the filter sees places it again.
EmptyViewHint::EmptyViewHint(const QString& text, QWidget* area) : QLabel(text, area)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    // Grey on the blank white picture: there, but not a message.
    setStyleSheet("color: #606060;");
    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    setFont(larger);
    // Centre works from the label's own size, so it must have grown to the larger font first.
    adjustSize();
    area->installEventFilter(this);
    Centre();
}

bool EmptyViewHint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        Centre();
    return QLabel::eventFilter(watched, event);
}

void EmptyViewHint::Centre()
{
    const QWidget* area = parentWidget();
    move((area->width() - width()) / 2, (area->height() - height()) / 2);
    raise();
}

} // namespace quorin
