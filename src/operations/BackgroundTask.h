// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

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

    void Cancel() { FCancel = true; }
    bool Cancelled() const override { return FCancel; }
    void Progress(double fraction) override { FPercent = int(fraction * 100); }
    void ShowMessage(const std::string&) override {}
    int Percent() const { return FPercent; }

    // After `finished`: the work stopped on a cancel (ELoadCancelled), or
    // failed with a message and its reason; neither when it succeeded.
    bool WasCancelled() const { return FCancelledDone; }
    const std::string& Error() const { return FError; }
    const std::string& Reason() const { return FReason; }

private:
    std::atomic<bool> FCancel{false};
    std::atomic<int> FPercent{0};
    bool FCancelledDone = false;
    std::string FError, FReason;
    std::thread FThread;
};

} // namespace quorin
