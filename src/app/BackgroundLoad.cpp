#include "BackgroundLoad.h"

#include "CompressedTwin.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "RawPreview.h"

#include <cmath>
#include <optional>

namespace quorin {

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
        const int percent = int(std::floor(std::fmin(std::fmax(fraction, 0.0), 1.0) * 100));
        if (percent != FPercent && FLoad.FEvents.Progress)
            FLoad.FEvents.Progress(percent);
        FPercent = percent;
    }
    bool Cancelled() const override { return FLoad.FCancel; }
    // Messages travel in the result, to be shown when the load ends.
    void ShowMessage(const std::string&) override {}

private:
    TBackgroundLoad& FLoad;
    int FPercent = -1;
};

TBackgroundLoad::TBackgroundLoad(std::string fileName, TReadOptions options, TEvents events)
    : FFileName(std::move(fileName)), FOptions(std::move(options)), FEvents(std::move(events))
{
    FThread = std::thread([this] { Run(); });
}

TBackgroundLoad::~TBackgroundLoad()
{
    Cancel();
    if (FThread.joinable())
        FThread.join();
}

TBackgroundLoad::TResult& TBackgroundLoad::Result()
{
    if (FThread.joinable())
        FThread.join();
    return FResult;
}

void TBackgroundLoad::Run()
{
    TFeedback feedback(*this);
    try {
        std::unique_ptr<TLoadedProduct> product = TProductViewer::NewLoadedProduct();
        const auto announce = [this, &product](std::int32_t rows) {
            if (FEvents.RowsReady)
                FEvents.RowsReady(product->Raster, rows);
        };
        // While a .bz2 is decompressed, its rows are painted as they arrive.
        std::optional<TRawPreview> preview;
        TTwinGrowth growth;
        if (FEvents.RowsReady && IsCompressedName(FFileName)) {
            preview.emplace(TwinPath(FFileName), TCellColours{*product->Scale, product->Display}, *product->Raster, announce);
            growth = [&preview](int handle, std::uint64_t bytesFinal) { preview->Final(handle, bytesFinal); };
        }
        FResult.File = TProductViewer::ResolveProductFile(FFileName, feedback, growth);
        if (preview)
            preview->Release();
        if (FResult.File.Problem.empty() && !FCancel) {
            TProductViewer::ReadAndPaint(*product, FResult.File.Name, feedback, FOptions,
                                         [&announce](std::int32_t, std::int32_t end) { announce(end); },
                                         preview ? &*preview : nullptr);
            FResult.Product = std::move(product);
        }
    } catch (const ELoadCancelled&) {
        FResult.Cancelled = true;
    } catch (...) {
        FResult.Error = std::current_exception();
    }
    if (FCancel)
        FResult.Cancelled = true;
    if (FEvents.Finished)
        FEvents.Finished();
}

} // namespace quorin
