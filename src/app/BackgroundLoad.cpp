// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundLoad.h"

#include "LoadFeedback.h"
#include "OpenProduct.h"
#include "ProductError.h"

#include <cmath>

namespace quorin {

// Lives on the stack of Run, so its overrides are called on the load's thread; an event left unset
// is skipped.
class TBackgroundLoad::TFeedback : public TLoadFeedback {
public:
    explicit TFeedback(TBackgroundLoad& load) : FLoad(load) {}
    void ShowDecompressing(bool visible) override
    {
        if (FLoad.FEvents.Decompressing)
            FLoad.FEvents.Decompressing(visible);
    }
    void Progress(double fraction) override
    {
        // Clamping first keeps the percent within 0 to 100: 0.537 gives 53 and 1.2 gives 100. A
        // NaN becomes 0, because fmax returns its other argument.
        const int percent = int(std::floor(std::fmin(std::fmax(fraction, 0.0), 1.0) * 100));
        if (percent != FPercent && FLoad.FEvents.Progress)
            FLoad.FEvents.Progress(percent);
        FPercent = percent;
    }
    bool Cancelled() const override { return FLoad.FCancel; }
    // Messages travel in the result, to be shown when the load ends.
    void ShowMessage(const std::string& text) override { ShowProblem(text, {}); }
    void ShowProblem(const std::string& text, const std::string& reason) override
    {
        FLoad.FResult.Notices.emplace_back(text, reason);
    }

private:
    TBackgroundLoad& FLoad;
    // No real percent is -1, so the first report goes out even when it is 0; after that only a
    // changed percent does.
    int FPercent = -1;
};

TBackgroundLoad::TBackgroundLoad(std::string fileName, TReadOptions options, TEvents events)
    : FFileName(std::move(fileName)), FOptions(std::move(options)), FEvents(std::move(events))
{
    FThread = std::thread([this] { Run(); });
}

TBackgroundLoad::~TBackgroundLoad()
{
    // The thread uses this object, so it must end before the members go; cancelling first keeps
    // the join from waiting for a whole load.
    Cancel();
    if (FThread.joinable())
        FThread.join();
}

TBackgroundLoad::TResult& TBackgroundLoad::Result()
{
    // The join is what makes FResult readable without a lock. A later call finds nothing to join
    // and returns the same result.
    if (FThread.joinable())
        FThread.join();
    return FResult;
}

void TBackgroundLoad::Run()
{
    TFeedback feedback(*this);
    try {
        TRowsPainted rowsPainted;
        if (FEvents.RowsReady)
            rowsPainted = [this](const std::shared_ptr<TBitmap>& raster, std::int32_t rows) {
                FEvents.RowsReady(raster, rows);
            };
        FResult.Product = OpenAndPaint(FFileName, feedback, FOptions, rowsPainted, FEvents.PartialModel);
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (const EDecompressionFailed& failure) {
        FResult.Problem = failure.what();
        FResult.Reason = ReasonOf(failure);
    } catch (...) {
        // An exception that left the thread's function would end the program, so it is kept for
        // whoever reads the result.
        FResult.Error = std::current_exception();
    }
    if (FCancel) {
        // A cancel that came after the last question still ends the load
        // without a product.
        FResult.Cancelled = true;
        FResult.Product.reset();
    }
    // Comes last, when FResult no longer changes. The handler runs on this thread and so must not
    // call Result() itself, which would join the thread with itself.
    if (FEvents.Finished)
        FEvents.Finished();
}

} // namespace quorin
