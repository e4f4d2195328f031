// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <exception>
#include <functional>

namespace quorin {

// The application-wide report of a failure that escaped an event handler:
// its message in a message box, with the reason behind it, and the program
// goes on.
class ExceptionReport {
public:
    // How the message and its reason (may be empty) are shown; tests
    // replace it.
    static std::function<void(const QString& message, const QString& reason)> Show;

    // Reports the exception being handled; call it only inside a catch block.
    static void ReportCurrent();
    // Reports an exception caught elsewhere (on another thread).
    static void Report(std::exception_ptr error);

    // Runs a handler's work and reports whatever it raises, so that no
    // exception unwinds through the toolkit's own frames.
    template <class Work>
    static void Guard(Work&& work)
    {
        try {
            work();
        } catch (...) {
            ReportCurrent();
        }
    }
};

} // namespace quorin
