// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "StripDeflate.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorin {

class TBitmap;

// How a PNG is compressed: a row filter, a deflater and its level. The
// defaults are the fastest choice measured on product pictures, which also
// gave the smallest files of the fast choices (see bench/raster/PngBench.cpp).
struct TPngOptions {
    enum class TFilter : std::uint8_t { None = 0, Sub = 1, Up = 2 };
    TFilter Filter = TFilter::Up;
    // 0 to 3 for Isal, 0 to 9 for zlib.
    int Level = 1;
    // Threads compressing strips of rows at once; 0: one per processor.
    unsigned Threads = 0;
    TDeflater Deflater = TDeflater::Isal;
};

// Takes the PNG's bytes piece by piece; false stops the encoding.
using TPngSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// Encodes a 24-bit bitmap as a standard, lossless 8-bit RGB PNG. Strips of
// rows are compressed in parallel, each as raw deflate data that ends on a
// byte boundary, and joined into one zlib stream whose
// checksum is combined from the strips' checksums. False for an empty
// bitmap or when the sink refused a piece; std::invalid_argument for a level
// the deflater does not have.
bool EncodePng(const TBitmap& bitmap, const TPngSink& sink, const TPngOptions& options = {});
std::vector<std::uint8_t> EncodePng(const TBitmap& bitmap, const TPngOptions& options = {});

// The same as an 8-bit RGBA PNG whose alpha is `alpha`: one byte for each
// pixel, row after row from the top, 0 where the pixel is transparent.
// std::invalid_argument when it does not hold Width * Height bytes.
bool EncodeRgbaPng(const TBitmap& bitmap, const std::vector<std::uint8_t>& alpha, const TPngSink& sink,
                   const TPngOptions& options = {});

// Writes EncodePng's bytes to a file through a temporary beside it (see
// TAtomicFile); false for an empty bitmap, EFileNotWritten with the
// system's reason when the file cannot be written, an older file at the
// path then left as it was.
bool WritePng(const TBitmap& bitmap, const std::string& path, const TPngOptions& options = {});

} // namespace quorin
