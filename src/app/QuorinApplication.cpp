/*
 * Catches whatever an event handler throws, reports it from inside the catch block, and answers
 * false for that event.
 */
#include "QuorinApplication.h"

#include "ExceptionReport.h"

namespace quorin {

QuorinApplication::QuorinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuorinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ExceptionReport::ReportCurrent();
    }
    return false;
}

} // namespace quorin
