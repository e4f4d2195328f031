// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExceptionReport.h"
#include "QuorinForm.h"
#include "TempDir.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorin;

namespace {

// A load that blocks ends the test program by SIGALRM instead of hanging it.
struct AlarmGuard {
    // With its default action SIGALRM kills the whole process, which works even when the blocked
    // call sits on the window's own thread, where the timeouts of qWaitFor could not run out.
    explicit AlarmGuard(unsigned seconds) { ::alarm(seconds); }
    // Zero cancels the pending alarm, so a finished test does not end a later one.
    ~AlarmGuard() { ::alarm(0); }
};

// A shown window whose message boxes and exception reports are recorded.
struct RecordingWindow {
    explicit RecordingWindow(const QStringList& arguments = {}) : form(arguments, "/nonexistent/no-boundaries.dat")
    {
        // The hook is shared by the whole program and the lambda put there captures this window,
        // so the destructor has to put the old one back.
        saved = ExceptionReport::Show;
        ExceptionReport::Show = [this](const QString& message, const QString&) { reports << message; };
        form.ShowMessageBox = [this](const QString& text, const QString&) { messages << text; };
        form.show();
    }
    ~RecordingWindow() { ExceptionReport::Show = saved; }

    void WaitForStartup()
    {
        // Loading() is also false before the startup timer has fired, so the timer is waited for
        // first; otherwise the wait for the load could return before it began.
        QTest::qWait(TFormQuorin::StartupDelayMs);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form.TimerStartup.isActive(); }, 10000));
        WaitForLoad();
    }

    // Loads run on a thread of their own: a refusal arrives when it ends.
    void WaitForLoad() { EXPECT_TRUE(QTest::qWaitFor([this] { return !form.Loading(); }, 10000)); }

    void Drop(const QString& file)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &drop);
        WaitForLoad();
    }

    TFormQuorin form;
    QStringList messages;
    QStringList reports;
    std::function<void(const QString&, const QString&)> saved;
};

class WindowNotRegular : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opening a FIFO for reading blocks until a writer comes, and none ever does here.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(fifoBz2.c_str(), 0600), 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and one byte is held back, so the path stays terminated.
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        // Binding is enough to make the socket's file.
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(listener); }

    // Declared first because the paths below are built from it.
    TempDir dir;
    const std::string fifo = dir.File("fifo.hdf");
    const std::string fifoBz2 = dir.File("fifo.bz2");
    const std::string socketPath = dir.File("socket.hdf");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The 60 seconds cover a whole test with all its paths, SetUp included.
    AlarmGuard alarm{60};
};

} // namespace

TEST_F(WindowNotRegular, AStartupArgumentIsRefusedAtOnce)
{
    // /dev/null ends at once when read, while /dev/zero never ends.
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), socketPath}) {
        SCOPED_TRACE(path);
        RecordingWindow w({QString::fromStdString(path)});
        w.WaitForStartup();
        EXPECT_EQ(w.reports, QStringList{QString::fromStdString("\"" + path + "\" is not a regular file")});
        EXPECT_EQ(w.form.windowTitle(), "Quorin");
    }
}

TEST_F(WindowNotRegular, ADropIsRefusedAtOnce)
{
    RecordingWindow w;
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), socketPath}) {
        SCOPED_TRACE(path);
        w.reports.clear();
        w.Drop(QString::fromStdString(path));
        EXPECT_EQ(w.reports, QStringList{QString::fromStdString("\"" + path + "\" is not a regular file")});
    }
    w.reports.clear();
    // A .bz2 name is refused through the message box instead. The messages were not cleared in the
    // loop, so the single entry also shows that the earlier drops raised none.
    w.Drop(QString::fromStdString(fifoBz2));
    EXPECT_EQ(w.messages, QStringList{QString::fromStdString("Error with file:  " + fifoBz2)});
    EXPECT_TRUE(w.reports.isEmpty());
    EXPECT_EQ(w.form.windowTitle(), "Quorin");
}
