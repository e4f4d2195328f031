// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QKeyEvent>
#include <QScrollArea>
#include <functional>

namespace quorin {

// A scroll area that reports each change of its size once its scroll bars
// have taken on their new ranges, and offers the keys its view does not
// take to its owner first.
class ScrollBox : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    std::function<void()> OnResize;
    // True when the key was used.
    std::function<bool(int key)> OnKey;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (OnKey && event->modifiers() == Qt::NoModifier && OnKey(event->key()))
            event->accept();
        else
            QScrollArea::keyPressEvent(event);
    }
};

} // namespace quorin
