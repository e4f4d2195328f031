// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QApplication>

namespace quorin {

// The application object. An exception that escapes an event handler is
// shown in a message box (ExceptionReport) and the program goes on.
class QuorinApplication : public QApplication {
public:
    QuorinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quorin
