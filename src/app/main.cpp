// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the window, or one of the headless commands.
#include "QuorinApplication.h"
#include "QuorinForm.h"
#include "QuorinVersion.h"
#include "Command.h"
#include "CommandLine.h"
#include "CommandTable.h"
#include "TextRenderer.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// A variable that is set but empty does not count. QT_QPA_PLATFORM is accepted too, since it can
// choose a platform that needs no display, such as offscreen.
bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Scripts read the render's standard error: only its own messages go there,
// not the platform's remarks about the session it runs in.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << message.toStdString() << "\n";
}

int RunCommand(const quorin::TCommandLine& line)
{
    // The handler goes in before the application is made, so that remarks during Qt's start are
    // caught as well. Commands that do not draw skip both steps.
    if (line.Command->Draws) {
        qInstallMessageHandler(QuietQtMessages);
        quorin::TextRenderer::EnsureApplication(); // offscreen: no display needed
    }
    return line.Command->Run(line, std::cout, std::cerr);
}

int RunWindow(int argc, char** argv)
{
    // Asked before the application object is made, because Qt ends the process itself when it
    // cannot reach a display.
    if (!HasDisplay()) {
        std::cerr << "quorin: no display found. To draw a product without a window, use\n"
                     "  quorin --render OUT.png PRODUCT\n";
        return 1;
    }
    quorin::QuorinApplication app(argc, argv);
    // Taken from Qt once the application exists, as Qt removes the options it handles itself, such
    // as -platform. With the program name gone, the first entry is the product.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Declared after `app` and so destroyed before it; a widget must not outlive the application
    // object.
    quorin::TFormQuorin form(arguments);
    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    using TMode = quorin::TCommandLine::TMode;
    // Skips the program name. With an argc of 0 the start is argv + 0, which gives an empty list
    // instead of a range that begins past its end.
    const quorin::TCommandLine line = quorin::ParseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (!line.Error.empty()) {
        std::cerr << "quorin: " << line.Error << "\n" << quorin::UsageText();
        return 2;
    }
    switch (line.Mode) {
    case TMode::Help:
        std::cout << quorin::UsageText();
        return 0;
    case TMode::Version:
        std::cout << "quorin " << quorin::QuorinVersion << "\n";
        return 0;
    case TMode::Command:
        return RunCommand(line);
    case TMode::Window:
        break;
    }
    return RunWindow(argc, argv);
}
