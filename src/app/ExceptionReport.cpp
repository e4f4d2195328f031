/*
 * Rethrows the exception being handled to learn its type and passes its text to Show, a
 * replaceable function that opens a message box by default.
 */
#include "ExceptionReport.h"

#include "ProductViewer.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

namespace quorin {

std::function<void(const QString&)> ExceptionReport::Show = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), TProductViewer::BaseCaption, message);
};

void ExceptionReport::ReportCurrent()
{
    try {
        throw;
    } catch (const std::exception& e) {
        Show(QString::fromUtf8(e.what()));
    } catch (...) {
        Show("An unknown error occurred.");
    }
}

} // namespace quorin
