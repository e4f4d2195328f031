#pragma once
#include <QApplication>
#include <functional>

namespace quorin {

// The application object. An exception that escapes an event handler is
// shown in a message box and the program goes on.
class QuorinApplication : public QApplication {
public:
    QuorinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // How the report is shown; tests replace it.
    static std::function<void(const QString&)> ReportException;
};

} // namespace quorin
