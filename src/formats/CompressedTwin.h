// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "TwinCache.h"

namespace quorin {

class TLoadFeedback;

// True for a name whose last extension is ".bz2" in any letter case.
bool IsCompressedName(const std::string& path);

// The ".hdf4" twin that a .bz2 product is decompressed into. For a name at
// the length limit, whose ".hdf4" name would not fit, the end of the stem
// makes room for "~" and a hash of the name.
std::string TwinPath(const std::string& compressedPath);

// True while `twin` still belongs to `compressed`: a regular file with the
// .bz2's modification time to the nanosecond that keeps the .bz2's size in
// an extended attribute. A twin without that record (one an older version
// made) is not current.
bool TwinIsCurrent(const std::string& compressed, const std::string& twin);

// Gives the file to read for a .bz2 product: its twin, decompressed first
// unless a current twin (TwinIsCurrent) is there already. The decompression writes a new file of its own in the
// twin's folder and renames it onto the twin only when it is complete, so no
// other file is ever overwritten and a failure leaves nothing behind.
// Only a product is kept: the decompression stops as soon as the first 30
// bytes show that it is none, or once it outgrows twice the largest product
// (EDecompressionRefused). A .bz2 that holds no data (EProductFile) or no
// product takes a former twin with it. Raises what the decompression raises
// otherwise (ELoadCancelled when the feedback asked to stop;
// EBZCompressionError "error N: what it means" for damaged data);
// EProductFile for a .bz2 that is not a regular file. Bytes after the last
// bzip2 stream are left aside, with a problem shown on the feedback.
// `growth`, when given, is told while the decompression runs that the first
// `bytesFinal` bytes of the file behind `handle` (opened for reading and
// writing) hold their final contents, so that a preview can follow.
// A .bz2 in a folder we may not write (read-only media, someone else's
// folder), or whose files cannot keep the attribute, has its twin in
// `cache` instead, named for the .bz2's size and time (CachedTwinPath) and
// current while it has that time; a current twin beside the .bz2 is still
// preferred, and a current cached twin is reused before anything is
// written. Each use of the cache trims it.
using TTwinGrowth = std::function<void(int handle, std::uint64_t bytesFinal)>;
std::string ResolveCompressedTwin(const std::string& compressedPath, TLoadFeedback& feedback,
                                  const TTwinGrowth& growth = {}, const TTwinCache& cache = TTwinCache());

// The current twin of `compressedPath`, beside it or in `cache`; empty when
// there is none.
std::string CurrentTwin(const std::string& compressedPath, const TTwinCache& cache);

// Removes what killed runs left of their decompressions of this product:
// the temporary files beside the twin that are older than a minute and that
// no running decompression holds (Temporaries.h).
void RemoveStaleTemporaries(const std::string& twinPath);

} // namespace quorin
