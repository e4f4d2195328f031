// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BZ2Options.h"

#include <cstdint>
#include <string>

namespace quorin {

// The output path: the input path with its last extension removed
// ("a/x.y.bz2" gives "a/x.y"); a name without an extension stays whole.
std::string BZ2OutputPath(const std::string& inputPath);

// Decompresses a bzip2 file into the file beside it named by BZ2OutputPath,
// replacing any file there, and gives the output the input's modification
// time. True when the output holds at least one byte; False when no regular
// file exists at inputPath (nothing is created) or the data is empty.
// Raises EFOpenError or EFCreateError (FileStream.h) when a file
// cannot be opened or created, EBZDecompressionError when the library does
// not start, EBZCompressionError "error %d" for damaged, foreign or cut-short
// data (Code() and Meaning() tell more), EDecompressionRefused when the
// output breaks the options' limits (MaxOutput, CheckHead), std::bad_alloc
// when the library gets no memory, and EWriteError when writing fails. A
// partial output stays on disk. The options choose the
// route and the callbacks (see DecompressBZ2Into).
bool DecompressBZ2File(const std::string& inputPath, const TBZ2Options& options = {});

// Decompresses a bzip2 file into `output`, a file the caller has opened for
// writing (its descriptor stays the caller's). Returns the bytes written.
// Raises as DecompressBZ2File does, and EDecompressionStopped when
// `progress` returned false. Neither names nor times of files are touched.
std::uint64_t DecompressBZ2Into(const std::string& inputPath, int outputHandle, const TDecompressProgress& progress = {});
// The same, with options: options.OnFinal is told, in order, how many bytes
// at the start of the output will not change any more, so that a reader can
// follow the decompression.
std::uint64_t DecompressBZ2Into(const std::string& inputPath, int outputHandle, const TBZ2Options& options);

} // namespace quorin
