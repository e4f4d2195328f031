// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundSequence.h"

#include "LoadFeedback.h"
#include "ProductError.h"

#include <utility>

namespace quorin {

// Only the cancel matters here: what the build finds goes into the
// sequence's problems and notes.
class TBackgroundSequence::TFeedback : public TLoadFeedback {
public:
    explicit TFeedback(const std::atomic<bool>& cancel) : FCancel(cancel) {}
    bool Cancelled() const override { return FCancel; }
    void ShowMessage(const std::string&) override {}

private:
    const std::atomic<bool>& FCancel;
};

TBackgroundSequence::TBackgroundSequence(std::vector<std::string> paths, TSequenceOptions options,
                                         std::function<void()> finished)
    : FPaths(std::move(paths)), FOptions(std::move(options)), FFinished(std::move(finished))
{
    FThread = std::thread([this] { Run(); });
}

TBackgroundSequence::~TBackgroundSequence()
{
    Cancel();
    if (FThread.joinable())
        FThread.join();
}

TBackgroundSequence::TResult& TBackgroundSequence::Result()
{
    if (FThread.joinable())
        FThread.join();
    return FResult;
}

void TBackgroundSequence::Run()
{
    TFeedback feedback(FCancel);
    try {
        FResult.Sequence = BuildSequence(FPaths, FOptions, feedback);
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (...) {
        FResult.Error = std::current_exception();
    }
    if (FCancel)
        FResult.Cancelled = true;
    if (FFinished)
        FFinished();
}

} // namespace quorin
