// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LoadFeedback.h"
#include "ProductError.h"
#include "WindowComparison.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quorin {

// One comparison being prepared: its thread, what it tells, and how it is
// stopped. The window polls it and takes the result on its own thread.
class TComparisonJob : public TLoadFeedback {
public:
    // `finished` is called on the job's thread when it has ended.
    TComparisonJob(TProductModelPtr product, std::string other, TReadOptions read, std::function<void()> finished)
    {
        FThread = std::thread([this, product = std::move(product), other = std::move(other), read = std::move(read),
                               finished = std::move(finished)] {
            try {
                FResult = PrepareComparison(product, other, read, *this);
            } catch (const ELoadCancelled&) {
                FCancelledDone = true;
            } catch (const std::exception& error) {
                FError = error.what();
                FReason = ReasonOf(error);
            }
            finished();
        });
    }
    ~TComparisonJob() override
    {
        FCancel = true;
        if (FThread.joinable())
            FThread.join();
    }
    void Cancel() { FCancel = true; }
    bool Cancelled() const override { return FCancel; }
    void Progress(double fraction) override { FPercent = int(fraction * 100); }
    void ShowMessage(const std::string&) override {}
    int Percent() const { return FPercent; }
    // After `finished`: the result, or why there is none.
    std::unique_ptr<TWindowComparison> TakeResult() { return std::move(FResult); }
    bool WasCancelled() const { return FCancelledDone; }
    const std::string& Error() const { return FError; }
    const std::string& Reason() const { return FReason; }

private:
    std::atomic<bool> FCancel{false};
    std::atomic<int> FPercent{0};
    std::unique_ptr<TWindowComparison> FResult;
    bool FCancelledDone = false;
    std::string FError, FReason;
    std::thread FThread;
};

} // namespace quorin
