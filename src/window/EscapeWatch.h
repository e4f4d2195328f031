// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <functional>

namespace quorin {

// Tells of Esc pressed in a widget that keeps the key to itself: a menu bar
// left in keyboard navigation takes the key before any shortcut sees it.
// The widget still gets the key.
class EscapeWatch : public QObject {
public:
    EscapeWatch(QObject* watched, std::function<void()> pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FPressed;
};

} // namespace quorin
