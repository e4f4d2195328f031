#include "QuorinApplication.h"

#include "ProductViewer.h"

#include <QMessageBox>
#include <exception>

namespace quorin {

std::function<void(const QString&)> QuorinApplication::ReportException = [](const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), TProductViewer::BaseCaption, message);
};

QuorinApplication::QuorinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuorinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportException(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportException("An unknown error occurred.");
    }
    return false;
}

} // namespace quorin
