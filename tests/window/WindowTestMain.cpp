// SPDX-License-Identifier: GPL-3.0-or-later
// Entry of the window tests: the program's own application object, on the
// offscreen platform, so that its exception report is under test too. The
// settings live in a folder of the run's own, never the user's.
#include "ExceptionReport.h"
#include "QuorinApplication.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef QUORIN_TEST_SCALE_FACTOR
    // The high-density screen tests: every window of the run at this scale.
    qputenv("QT_SCALE_FACTOR", QUORIN_TEST_SCALE_FACTOR);
#endif
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ::testing::InitGoogleTest(&argc, argv);
    quorin::QuorinApplication app(argc, argv);
    // A report no test asked to record goes to the log: a modal box would
    // wait for a click that never comes.
    quorin::ExceptionReport::Show = [](const QString& message, const QString& reason) {
        std::cerr << "report: " << message.toStdString() << " (" << reason.toStdString() << ")\n";
    };
    return RUN_ALL_TESTS();
}
