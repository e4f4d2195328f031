// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace quorin {

// Told how far a decompression has come: compressed bytes consumed and the
// compressed file's size. Returning false stops it.
using TDecompressProgress = std::function<bool(std::uint64_t consumed, std::uint64_t total)>;

// Told, in order, how many bytes at the start of the output are written and
// will not change any more. The parallel route tells them once their blocks
// have passed their checksums; the sequential route as it writes them, so a
// later error can still find their block damaged.
using TDecompressedFinal = std::function<void(std::uint64_t bytesFinal)>;

// Shown the first bytes of the output before they are written: "" lets the
// decompression go on, any other text stops it with that text as the reason.
using THeadCheck = std::function<std::string(const std::uint8_t* head, std::size_t size)>;

// Told that bytes after the last stream, at byte `offset` of the compressed
// file, start no stream and were left aside.
using TTrailingBytes = std::function<void(std::uint64_t offset)>;

class EDecompressionStopped : public std::runtime_error {
public:
    EDecompressionStopped() : std::runtime_error("The decompression was stopped") {}
};

// The output showed that it is not wanted (a head check said so, or it grew
// past its limit); what() gives the cause.
class EDecompressionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sequential: one library stream reads the whole file. Parallel: the blocks
// are found by their markers and decoded side by side. Both give the same
// bytes and the same errors; Automatic takes the parallel route for inputs
// large enough to gain from it.
enum class TBZ2Route { Automatic, Sequential, Parallel };

struct TBZ2Options {
    TDecompressProgress Progress;
    TDecompressedFinal OnFinal;
    TBZ2Route Route = TBZ2Route::Automatic;
    unsigned Workers = 0; // 0: one per hardware thread, at least 2
    // The parallel route decodes its blocks one after another on the calling
    // thread, starting none: the same work and results at a fraction of the
    // cost for a small input (what checks of its logic want).
    bool OnCallingThread = false;
    // A few bytes of compressed data can stand for gigabytes: past this many
    // output bytes the decompression stops with EDecompressionRefused. 0: no limit.
    std::uint64_t MaxOutput = 0;
    // Given the first HeadSize bytes of the output once they are decoded
    // (an output that ends sooner is not shown to it).
    std::size_t HeadSize = 0;
    THeadCheck CheckHead;
    // With it, bytes after the last stream that start no stream are left
    // aside as the bzip2 tool does, and it is told; without it they raise
    // "error -1".
    TTrailingBytes OnTrailingBytes;
};

// Inputs from this size on take the parallel route when the route is Automatic.
constexpr std::uint64_t kParallelFromSize = 1u << 20;

} // namespace quorin
