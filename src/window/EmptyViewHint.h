// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QLabel>

namespace quorin {

// A line of text in the middle of an area (the view before any product),
// kept there as the area changes size. The pointer goes through it, so
// that the area under it behaves as everywhere else.
class EmptyViewHint : public QLabel {
public:
    EmptyViewHint(const QString& text, QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Centre();
};

} // namespace quorin
