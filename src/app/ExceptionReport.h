#pragma once
#include <QString>
#include <functional>

namespace quorin {

// The application-wide report of a failure that escaped an event handler:
// its message in a message box, and the program goes on.
class ExceptionReport {
public:
    // How the message is shown; tests replace it.
    static std::function<void(const QString&)> Show;

    // Reports the exception being handled; call it only inside a catch block.
    static void ReportCurrent();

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
