// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundTask.h"

#include "ProductError.h"

namespace quorin {

TBackgroundTask::TBackgroundTask(TWork work, std::function<void()> finished)
{
    // The thread starts last, once every member it touches is made.
    FThread = std::thread([this, work = std::move(work), finished = std::move(finished)] {
        try {
            work(*this);
        } catch (const ELoadCancelled&) {
            FCancelledDone = true;
        } catch (const std::exception& error) {
            FError = error.what();
            FReason = ReasonOf(error);
        }
        finished();
    });
}

TBackgroundTask::~TBackgroundTask()
{
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

} // namespace quorin
