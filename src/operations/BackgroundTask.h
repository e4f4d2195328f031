// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "LoadFeedback.h"

#include <functional>
#include <memory>
#include <string>

namespace quorin {

// One piece of long work on a thread of its own, such as a file being
// written: it tells its progress, is stopped through Cancel, and says how
// it ended. The window polls Percent and takes the outcome once `finished`
// has been called (on the task's thread).
class TBackgroundTask : public TLoadFeedback {
public:
    using TWork = std::function<void(TLoadFeedback& feedback)>;

    TBackgroundTask(TWork work, std::function<void()> finished);
    // Cancels and waits for the thread.
    ~TBackgroundTask() override;
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;

    void Cancel() { FJob->Cancel(); }
    bool Cancelled() const override { return FJob->Cancelled(); }
    void Progress(double fraction) override { FJob->Progress(fraction); }
    void ShowMessage(const std::string&) override {}
    int Percent() const { return FJob->Percent(); }

    // After `finished`: the work stopped on a cancel (ELoadCancelled), or
    // failed with a message and its reason; neither when it succeeded.
    bool WasCancelled() const { return FCancelledDone; }
    const std::string& Error() const { return FError; }
    const std::string& Reason() const { return FReason; }

private:
    // On the job's thread, before `finished`.
    void Settle(const TJob& job);

    bool FCancelledDone = false;
    std::string FError, FReason;
    // Last, so that it is the first to go: its thread ends before what it
    // writes to does.
    std::unique_ptr<TJob> FJob;
};

} // namespace quorin
