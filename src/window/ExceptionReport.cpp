// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExceptionReport.h"

#include "ProductError.h"
#include "ProductDocument.h"

#include <QApplication>
#include <QMessageBox>

namespace quorin {

// Turns an exception into a critical message box: Report raises a stored exception again so that
// ReportCurrent can sort it by type and hand its text to Show.
std::function<void(const QString&, const QString&)> ExceptionReport::Show = [](const QString& message,
                                                                               const QString& reason) {
    QMessageBox box(QMessageBox::Critical, TProductDocument::BaseCaption, message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setInformativeText(reason);
    box.exec();
};

void ExceptionReport::ReportCurrent()
{
    try {
        // A bare throw raises the exception being handled again; with none being handled it ends
        // the program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        Show(QString::fromUtf8(e.what()), QString::fromStdString(ReasonOf(e)));
    } catch (...) {
        Show("An unknown error occurred.", {});
    }
}

void ExceptionReport::Report(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        ReportCurrent();
    }
}

} // namespace quorin
