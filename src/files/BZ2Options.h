#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>

namespace quorin {

// Told how far a decompression has come: compressed bytes consumed and the
// compressed file's size. Returning false stops it.
using TDecompressProgress = std::function<bool(std::uint64_t consumed, std::uint64_t total)>;

// Told, in order, how many bytes at the start of the output are written and
// will not change any more. The parallel route tells them once their blocks
// have passed their checksums; the sequential route as it writes them, so a
// later error can still find their block damaged.
using TDecompressedFinal = std::function<void(std::uint64_t bytesFinal)>;

class EDecompressionStopped : public std::runtime_error {
public:
    EDecompressionStopped() : std::runtime_error("The decompression was stopped") {}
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
};

// Inputs from this size on take the parallel route when the route is Automatic.
constexpr std::uint64_t kParallelFromSize = 1u << 20;

} // namespace quorin
