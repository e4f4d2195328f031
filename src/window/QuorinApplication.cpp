// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuorinApplication.h"

#include "ExceptionReport.h"

namespace quorin {

QuorinApplication::QuorinApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Where the settings are kept: ~/.config/Quorin/Quorin.conf on Linux.
    setOrganizationName("Quorin");
    setApplicationName("Quorin");
}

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
