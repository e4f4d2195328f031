// SPDX-License-Identifier: GPL-3.0-or-later
// Decompresses arbitrary bytes as a .bz2 file through the sequential route
// and the parallel one, which must agree: the same bytes, or the same error
// (class and message). Either disagreement or a crash is a finding.
//
// Every input is decoded once, sequentially. Under the sanitizers a decode
// costs milliseconds whatever the input's size (the library's tables and our
// buffers are fresh memory each time), and threads cost more: comparing both
// routes with threads for every input let the fuzzer try about ten inputs a
// second. So the parallel route runs on the calling thread, for one input in
// kCompareEvery (chosen by the input's bytes, so that a finding reproduces),
// and with its threads only for inputs from kThreadedFrom bytes on. Half the
// inputs (again by their bytes) leave bytes after the end aside, the other
// half have them raise.
#include "BZ2files.h"
#include "BZip2.h"
#include "FileStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A few bytes of bzip2 data can stand for many megabytes: past this the
// routes stop with the same error, so that no input costs more than decoding
// about this much.
constexpr std::uint64_t kMaxOutput = 300000;

struct TOutcome {
    std::string Error; // empty when the decompression succeeded
    std::uint64_t Written = 0;
    std::int64_t TrailingAt = -1; // where bytes after the end were left aside
    std::vector<char> Bytes;
};

class TScratch {
public:
    TScratch()
    {
        char pattern[] = "/tmp/quorin-bzip2-fuzz-XXXXXX";
        const int handle = ::mkstemp(pattern);
        if (handle < 0)
            std::abort();
        ::close(handle);
        FInput = pattern;
        FOutput = ::memfd_create("bzip2-fuzz-output", 0);
        if (FOutput < 0)
            std::abort();
    }
    ~TScratch() { std::remove(FInput.c_str()); }

    void SetInput(const std::uint8_t* data, std::size_t size)
    {
        std::FILE* file = std::fopen(FInput.c_str(), "wb");
        if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size))
            std::abort();
        std::fclose(file);
    }

    // `leaveTrailing`: bytes after the end are left aside, else they raise.
    TOutcome Run(quorin::TBZ2Route route, bool leaveTrailing, bool threads = false)
    {
        TOutcome outcome;
        // Overwritten from the start, not emptied: only the bytes written
        // are read back, and pages kept spare the kernel's work per input.
        if (::lseek(FOutput, 0, SEEK_SET) != 0)
            std::abort();
        quorin::TBZ2Options options;
        options.Route = route;
        options.Workers = 2;
        options.OnCallingThread = !threads;
        options.MaxOutput = kMaxOutput;
        if (leaveTrailing)
            options.OnTrailingBytes = [&outcome](std::uint64_t offset) { outcome.TrailingAt = std::int64_t(offset); };
        try {
            outcome.Written = quorin::DecompressBZ2Into(FInput, FOutput, options);
        } catch (const std::exception& error) {
            outcome.Error = std::string(typeid(error).name()) + ": " + error.what();
            return outcome;
        }
        outcome.Bytes.resize(outcome.Written);
        if (outcome.Written > 0 && ::pread(FOutput, outcome.Bytes.data(), outcome.Written, 0) != ssize_t(outcome.Written))
            std::abort();
        return outcome;
    }

private:
    std::string FInput;
    int FOutput = -1;
};

// Large enough for several blocks and streams, rare among the fuzzer's inputs.
constexpr std::size_t kThreadedFrom = 8192;
constexpr std::uint32_t kCompareEvery = 4;

// A hash of the input's bytes, so that the same input always takes the same routes.
std::uint32_t InputHash(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

void Compare(const TOutcome& sequential, const TOutcome& parallel, const char* route)
{
    if (sequential.Error != parallel.Error) {
        std::fprintf(stderr, "routes disagree:\n  sequential: %s\n  %s: %s\n",
                     sequential.Error.empty() ? "success" : sequential.Error.c_str(), route,
                     parallel.Error.empty() ? "success" : parallel.Error.c_str());
        std::abort();
    }
    if (sequential.Error.empty() && (sequential.Written != parallel.Written || sequential.Bytes != parallel.Bytes ||
                                     sequential.TrailingAt != parallel.TrailingAt)) {
        std::fprintf(stderr, "routes disagree: %llu bytes against %llu (%s)\n",
                     static_cast<unsigned long long>(sequential.Written),
                     static_cast<unsigned long long>(parallel.Written), route);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TScratch scratch;
    scratch.SetInput(data, size);
    const std::uint32_t hash = InputHash(data, size);
    const bool leaveTrailing = (hash >> 16) & 1;
    const TOutcome sequential = scratch.Run(quorin::TBZ2Route::Sequential, leaveTrailing);
    if (hash % kCompareEvery == 0)
        Compare(sequential, scratch.Run(quorin::TBZ2Route::Parallel, leaveTrailing), "parallel on one thread");
    if (size >= kThreadedFrom)
        Compare(sequential, scratch.Run(quorin::TBZ2Route::Parallel, leaveTrailing, true), "parallel with threads");
    return 0;
}
