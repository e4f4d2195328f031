// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "LoadedProduct.h"
#include "ProductReader.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

// One product load on a thread of its own: the decompression of a .bz2,
// the reading and the painting of the cells, so that the window stays
// responsive. What it tells arrives through the events, on the worker
// thread: the receiver passes them on to its own thread. Cancel() stops the
// load at its next question (the decompression removes its temporary file).
class TBackgroundLoad {
public:
    struct TEvents {
        std::function<void(bool visible)> Decompressing;
        std::function<void(int percent)> Progress; // only when the percentage changes
        // Rows [0, rows) of `raster` are painted and stay as they are; rows
        // below are still being painted. While a .bz2 is decompressed, rows
        // arrive as their bytes do; a new raster means the load started
        // afresh. The raster is the product's own until Finished.
        std::function<void(std::shared_ptr<const TBitmap> raster, std::int32_t rows)> RowsReady;
        // The model of the rows final so far, while a .bz2 is decompressed
        // (see TPartialModel); the window's reprojected views draw from it.
        TPartialModel PartialModel;
        std::function<void()> Finished;           // the last event; Result() is ready
    };

    struct TResult {
        // Why the .bz2 stage failed ("Error with file:  PATH"), and its reason.
        std::string Problem;
        std::string Reason;
        std::unique_ptr<TLoadedProduct> Product;  // when all went well
        std::exception_ptr Error;                 // what the read raised
        bool Cancelled = false;
        // Problems told on the way that did not stop the load (bytes after a
        // .bz2's data), as message and reason, to be shown with the product.
        std::vector<std::pair<std::string, std::string>> Notices;
        // What the person should know of the product shown, though nothing
        // failed ("3 of 36 chunks are not stored ..."): for the status bar.
        std::vector<std::string> Notes;
    };

    // `adjust`: see OpenAndPaint.
    TBackgroundLoad(std::string fileName, TReadOptions options, TEvents events, TModelAdjust adjust = {});
    // Cancels the load and waits for its thread.
    ~TBackgroundLoad();
    TBackgroundLoad(const TBackgroundLoad&) = delete;
    TBackgroundLoad& operator=(const TBackgroundLoad&) = delete;

    void Cancel() { FJob->Cancel(); }
    bool CancelRequested() const { return FJob->Cancelled(); }
    const std::string& FileName() const { return FFileName; }
    // After Finished: waits for the thread to end and hands the result over.
    TResult& Result();

private:
    class TFeedback;
    void Run(TJob& job);

    std::string FFileName;
    TReadOptions FOptions;
    TEvents FEvents;
    TModelAdjust FAdjust;
    TResult FResult;
    // Last, so that it is the first to go: its thread ends before what it
    // writes to does.
    std::unique_ptr<TJob> FJob;
};

// Why a product read to its end has nothing to show (a wrong marker, a
// file cut short or too small for a grid), as message and reason; nothing
// when it has cells. Drops cells that read as zeros since the file shrank.
std::optional<std::pair<std::string, std::string>> Unshowable(TLoadedProduct& loaded);

// Why a finished load gave nothing to show, as message and reason: the
// .bz2 stage's failure, what the read raised, or Unshowable. Nothing for a
// product to show or a cancelled load.
std::optional<std::pair<std::string, std::string>> FailureOf(TBackgroundLoad::TResult& result);

} // namespace quorin
