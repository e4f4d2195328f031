// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "NetCdfHelperProtocol.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace quorin {

// A descriptor closed when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int descriptor = -1) : FDescriptor(descriptor) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FDescriptor; }
    bool Valid() const { return FDescriptor >= 0; }
    void Close();
    void Reset(int descriptor)
    {
        Close();
        FDescriptor = descriptor;
    }

private:
    int FDescriptor;
};

// The helper's process: ended and reaped on every way out, so that neither
// a hung helper nor a zombie outlives its reads.
class THelperChild {
public:
    explicit THelperChild(pid_t pid = -1) : FPid(pid) {}
    ~THelperChild() { End(); }
    THelperChild(const THelperChild&) = delete;
    THelperChild& operator=(const THelperChild&) = delete;
    bool Running() const { return FPid > 0; }
    void Start(pid_t pid)
    {
        End();
        FPid = pid;
    }
    void End();
    // The wait status once it has ended by itself.
    int Reap();

private:
    pid_t FPid;
};

// Starts the helper `program` with `arguments` (its name first), standard
// input, output and error on /dev/null unless a slot takes them, and each
// descriptor of `slots` (descriptor, number in the helper) in its place.
// Raises EProductFile naming `name` when it cannot be started.
pid_t StartHelper(const std::string& program, std::vector<std::string> arguments,
                  const std::vector<std::pair<int, int>>& slots, const std::string& name);

// Listens on `report` until the helper sends a message of kind `answer`
// (returned) or fails, ends, goes quiet for `stallLimit`, or `cancelled`
// says to stop; all but the answer raise: the helper's failure as it raised
// it, EProductFile "The file is damaged: the netCDF library crashed ..." or
// "... stopped responding", ELoadCancelled. `messages` keeps what arrived
// past the answer. With `failureAnswers` a Failure is an answer too: the
// helper that sent it lives on.
THelperMessage WaitForAnswer(THelperChild& child, int report, THelperMessages& messages, THelperMessageKind answer,
                             const std::function<bool()>& cancelled, std::chrono::milliseconds stallLimit,
                             bool failureAnswers = false);

// Raises a helper's failure as it raised it.
[[noreturn]] void ThrowHelperFailure(const THelperFailure& failure);

[[noreturn]] void ThrowHelperGarbled(const std::string& reason);

// Decodes a helper's answer: a report that cannot be read means the
// helper's memory was overwritten, and raises EProductFile saying so.
template <class F>
auto DecodeHelperAnswer(F&& decode)
{
    try {
        return decode();
    } catch (const std::runtime_error& error) {
        ThrowHelperGarbled(error.what());
    }
}

} // namespace quorin
