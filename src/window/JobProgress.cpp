// SPDX-License-Identifier: GPL-3.0-or-later
#include "JobProgress.h"

#include <QProgressDialog>
#include <utility>

namespace quorin {

TJobProgress::TJobProgress(QWidget* parent) : FParent(parent)
{
    // The interval is fixed once here; the timer itself runs only between a Start given a poll and
    // the next End.
    FTimer.setInterval(PollMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FDialog && FPoll)
            FDialog->setValue(FPoll());
    });
}

TJobProgress::~TJobProgress()
{
    // The dialog is the window's child, and goes with it.
    FTimer.stop();
}

void TJobProgress::Start(const TOptions& options, std::function<void()> cancel, std::function<int()> poll)
{
    // A Start during a running job replaces it: the old timer, callbacks and dialog go before the
    // new ones are stored.
    End();
    FCancel = std::move(cancel);
    FPoll = std::move(poll);
    FDialog = new QProgressDialog(options.Text, "Cancel", 0, options.Maximum, FParent);
    FDialog->setWindowTitle(options.Title);
    if (options.Modal)
        FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setMinimumDuration(options.MinimumDurationMs);
    // Reaching the maximum must neither hide nor reset the dialog, as the job may still be
    // finishing; End takes it down.
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    QObject::connect(FDialog, &QProgressDialog::canceled, FDialog, [this] {
        if (FCancel)
            FCancel();
    });
    FDialog->setValue(0);
    if (options.ShowAtOnce)
        FDialog->show();
    if (FPoll)
        FTimer.start();
}

void TJobProgress::SetValue(int value)
{
    if (FDialog)
        FDialog->setValue(value);
}

void TJobProgress::End()
{
    FTimer.stop();
    FCancel = {};
    FPoll = {};
    if (!FDialog)
        return;
    FDialog->hide();
    // Deletion waits for the event loop, so a call of the dialog still on the stack can finish.
    // FDialog is cleared at once, and Active turns false.
    FDialog->deleteLater();
    FDialog = nullptr;
}

} // namespace quorin
