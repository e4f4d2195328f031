// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductSequence.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>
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

    void Cancel() { FCancel = true; }
    const std::vector<std::string>& Paths() const { return FPaths; }
    // After `finished`: waits for the thread to end and hands the result over.
    TResult& Result();

private:
    class TFeedback;
    void Run();

    std::vector<std::string> FPaths;
    TSequenceOptions FOptions;
    std::function<void()> FFinished;
    std::atomic<bool> FCancel{false};
    TResult FResult;
    std::thread FThread;
};

} // namespace quorin
