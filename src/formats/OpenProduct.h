// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"
#include "RawPreview.h"
#include "TwinCache.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorin {

class TLoadFeedback;

// What becomes of a .bz2 product's decompressed bytes.
enum class TTwinPolicy : std::uint8_t {
    // Kept beside the .bz2 as its ".hdf4" twin, which later opens reuse:
    // the window and the single-product commands.
    Twin,
    // Decoded into memory and never written: batch work over many products,
    // which would otherwise double a folder on disk. A fresh twin that is
    // there already, beside the .bz2 or in the cache, is still read.
    Memory,
};

struct TOpenOptions {
    TReadOptions Read;
    TTwinPolicy Twin = TTwinPolicy::Twin;
    // Told of a raw product's rows whose bytes are final while its .bz2 is
    // still being decompressed (twin policy), so that a view can fill in.
    TEarlyRows EarlyRows;
    // Where the twin of a .bz2 in a folder we may not write is kept.
    TTwinCache Cache;
};

struct TOpenedProduct {
    // The model, and the notice of a file that is read but cannot be shown
    // whole (its model then has the grid and no cells).
    TReadResult Read;
    // The file read: the path itself, a .bz2's twin (beside it or in the
    // cache), or the .bz2 when it was decoded in memory.
    std::string FileRead;
    // Rows [0, EarlyRowsKept) told through EarlyRows are the model's own
    // rows; the others must be drawn again from the model.
    std::int32_t EarlyRowsKept = 0;
};

// The .bz2 stage failed: "Error with file:  PATH", the decompression's own
// words as the reason.
class EDecompressionFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one way to open a product: a .bz2 through its twin or in memory, then
// the reader that the first bytes choose. Raises EDecompressionFailed,
// ELoadCancelled when the feedback asks to stop, and what the readers raise
// (EProductFile and the files' errors, with their reasons). The read's notes
// go to the feedback's ShowNote.
TOpenedProduct OpenProduct(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback);

} // namespace quorin
