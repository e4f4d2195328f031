#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorin {

class TBitmap;

// How a PNG is compressed: a row filter and a zlib level. The defaults are
// the fastest choice that keeps the file within about a fifth of the usual
// level-6 size for product maps (see bench/raster/PngBench.cpp).
struct TPngOptions {
    enum class TFilter : std::uint8_t { None = 0, Sub = 1, Up = 2 };
    TFilter Filter = TFilter::Up;
    int Level = 1;
    // Threads compressing strips of rows at once; 0: one per processor.
    unsigned Threads = 0;
};

// Takes the PNG's bytes piece by piece; false stops the encoding.
using TPngSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// Encodes a 24-bit bitmap as a standard, lossless 8-bit RGB PNG. Strips of
// rows are compressed in parallel, each as raw deflate data that ends on a
// byte boundary (a sync flush), and joined into one zlib stream whose
// checksum is combined from the strips' checksums. False for an empty
// bitmap or when the sink refused a piece.
bool EncodePng(const TBitmap& bitmap, const TPngSink& sink, const TPngOptions& options = {});
std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options = {});

// Writes EncodePng's bytes to a file; false when it cannot be written.
bool WritePng(const TBitmap& bitmap, const std::string& path, const TPngOptions& options = {});

} // namespace quorin
