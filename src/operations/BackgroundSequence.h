// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "ProductSequence.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

// BuildSequence on a thread of its own: a folder of products may need some
// of them opened to learn their times, and the window stays responsive
// meanwhile. `finished` is called on the worker thread when the result is
// ready; the receiver passes it on to its own thread.
class TBackgroundSequence {
public:
    struct TResult {
        TProductSequence Sequence;
        std::exception_ptr Error; // what the build raised
        bool Cancelled = false;
    };

    TBackgroundSequence(std::vector<std::string> paths, TSequenceOptions options, std::function<void()> finished);
    // Cancels the build and waits for its thread.
    ~TBackgroundSequence();
    TBackgroundSequence(const TBackgroundSequence&) = delete;
    TBackgroundSequence& operator=(const TBackgroundSequence&) = delete;

    void Cancel() { FJob->Cancel(); }
    const std::vector<std::string>& Paths() const { return FPaths; }
    // After `finished`: waits for the thread to end and hands the result over.
    TResult& Result();

private:
    void Run(TJob& job);

    std::vector<std::string> FPaths;
    TSequenceOptions FOptions;
    std::function<void()> FFinished;
    TResult FResult;
    // Last, so that it is the first to go: its thread ends before what it
    // writes to does.
    std::unique_ptr<TJob> FJob;
};

} // namespace quorin
