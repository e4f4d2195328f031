// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundLoad.h"

#include "CellsCutShort.h"
#include "LoadFeedback.h"
#include "OpenProduct.h"
#include "ProductError.h"

#include <cmath>
#include <filesystem>

namespace quorin {

class TBackgroundLoad::TFeedback : public TLoadFeedback {
public:
    TFeedback(TBackgroundLoad& load, const TJob& job) : FLoad(load), FJob(job) {}
    void ShowDecompressing(bool visible) override
    {
        if (FLoad.FEvents.Decompressing)
            FLoad.FEvents.Decompressing(visible);
    }
    void Progress(double fraction) override
    {
        const int percent = int(std::floor(std::fmin(std::fmax(fraction, 0.0), 1.0) * 100));
        if (percent != FPercent && FLoad.FEvents.Progress)
            FLoad.FEvents.Progress(percent);
        FPercent = percent;
    }
    bool Cancelled() const override { return FJob.Cancelled(); }
    // Messages travel in the result, to be shown when the load ends.
    void ShowMessage(const std::string& text) override { ShowProblem(text, {}); }
    void ShowProblem(const std::string& text, const std::string& reason) override
    {
        FLoad.FResult.Notices.emplace_back(text, reason);
    }
    void ShowNote(const std::string& text) override { FLoad.FResult.Notes.push_back(text); }

private:
    TBackgroundLoad& FLoad;
    const TJob& FJob;
    int FPercent = -1;
};

// Why a product read to its end has nothing to show, as message and
// reason; nothing when it has cells.
std::optional<std::pair<std::string, std::string>> Unshowable(TLoadedProduct& loaded)
{
    TReadResult& read = loaded.Read;
    // Cells in a file that shrank since the read would show zeros.
    DropCellsCutShort(read);
    if (read.Model && read.Model->HasCells())
        return std::nullopt;
    if (!read.Notice.empty())
        return std::pair(read.Notice, read.NoticeReason);
    // Too small for any grid, with the right marker: the reader has nothing
    // to say, but the window has nothing to show.
    std::error_code error;
    const auto size = std::filesystem::file_size(loaded.Name, error);
    return std::pair(std::string("Unexpected data format"),
                     error ? error.message()
                           : "The file holds only " + std::to_string(size) + " bytes, too few for a grid.");
}

std::optional<std::pair<std::string, std::string>> FailureOf(TBackgroundLoad::TResult& result)
{
    if (!result.Problem.empty())
        return std::pair(result.Problem, result.Reason);
    if (result.Error) {
        try {
            std::rethrow_exception(result.Error);
        } catch (const std::exception& error) {
            return std::pair(std::string(error.what()), ReasonOf(error));
        } catch (...) {
            return std::pair(std::string("An unknown error occurred."), std::string());
        }
    }
    if (result.Product)
        return Unshowable(*result.Product);
    return std::nullopt;
}

TBackgroundLoad::TBackgroundLoad(std::string fileName, TReadOptions options, TEvents events, TModelAdjust adjust)
    : FFileName(std::move(fileName)), FOptions(std::move(options)), FEvents(std::move(events)), FAdjust(std::move(adjust))
{
    TJob::TEvents told;
    told.Finished = [this](const TJob&) {
        if (FEvents.Finished)
            FEvents.Finished();
    };
    FJob = std::make_unique<TJob>([this](TJob& job) { Run(job); }, std::move(told));
}

TBackgroundLoad::~TBackgroundLoad() = default;

TBackgroundLoad::TResult& TBackgroundLoad::Result()
{
    FJob->Join();
    return FResult;
}

void TBackgroundLoad::Run(TJob& job)
{
    TFeedback feedback(*this, job);
    try {
        TRowsPainted rowsPainted;
        if (FEvents.RowsReady)
            rowsPainted = [this](const std::shared_ptr<TBitmap>& raster, std::int32_t rows) {
                FEvents.RowsReady(raster, rows);
            };
        FResult.Product = OpenAndPaint(FFileName, feedback, FOptions, rowsPainted, FEvents.PartialModel, FAdjust);
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (const EDecompressionFailed& failure) {
        FResult.Problem = failure.what();
        FResult.Reason = ReasonOf(failure);
    } catch (...) {
        FResult.Error = std::current_exception();
    }
    if (job.Cancelled()) {
        // A cancel that came after the last question still ends the load
        // without a product.
        FResult.Cancelled = true;
        FResult.Product.reset();
    }
}

} // namespace quorin
