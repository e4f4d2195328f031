// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QTimer>
#include <functional>

class QProgressDialog;
class QWidget;

namespace quorin {

// The window's one kind of progress dialog for its long jobs (a comparison,
// an export, an animation): a title and a text, a Cancel that asks the job
// to stop, and the job's progress, read every so often or set by the job's
// own events. One job at a time per instance; the dialog goes at End.
class TJobProgress {
public:
    struct TOptions {
        QString Title;
        QString Text;
        int Maximum = 100;
        // Short jobs end before a dialog would flash up.
        int MinimumDurationMs = 0;
        // Export dialogs hold the window until the job ends or is cancelled.
        bool Modal = false;
        bool ShowAtOnce = false;
    };

    explicit TJobProgress(QWidget* parent);
    ~TJobProgress();
    TJobProgress(const TJobProgress&) = delete;
    TJobProgress& operator=(const TJobProgress&) = delete;

    // `poll`, when given, is read every PollMs for the value shown.
    void Start(const TOptions& options, std::function<void()> cancel, std::function<int()> poll = {});
    void SetValue(int value);
    void End();
    bool Active() const { return FDialog != nullptr; }

    static constexpr int PollMs = 100;

private:
    QWidget* FParent;
    QProgressDialog* FDialog = nullptr;
    QTimer FTimer;
    std::function<void()> FCancel;
    std::function<int()> FPoll;
};

} // namespace quorin
