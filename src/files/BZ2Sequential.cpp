// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Sequential.h"

#include "BZip2.h"

#include <algorithm>
#include <array>
#include <memory>

namespace quorin {

namespace {

// Pulls decompressed pieces from one TBZDecompressionStream until it returns 0, drops what the
// start says is already written, and passes the rest to the output before counting it and telling
// the callbacks.
constexpr std::int32_t kPieceSize = 32768;

} // namespace

void DecompressSequential(TStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written,
                          const TSequentialStart& start)
{
    const std::uint64_t total = options.Progress ? std::uint64_t(input.Size()) : 0;
    // Both on the heap: together they are 160 KiB, and the caller may sit
    // deep in a GUI stack.
    auto decompressor = std::make_unique<TBZDecompressionStream>(input, start.AfterEarlierStreams,
                                                                 bool(options.OnTrailingBytes));
    auto piece = std::make_unique<std::array<char, kPieceSize>>();
    std::uint64_t skip = start.Skip;
    for (;;) {
        const std::int32_t got = decompressor->Read(piece->data(), kPieceSize);
        if (got == 0)
            break;
        // With a Skip of 40000 and full pieces, the first 32768 bytes are dropped whole and the
        // second piece is written from byte 7232 on. Dropped bytes are not added to written, and a
        // piece dropped whole tells no callback.
        const std::int32_t skipped = std::int32_t(std::min<std::uint64_t>(skip, std::uint64_t(got)));
        skip -= std::uint64_t(skipped);
        if (skipped == got)
            continue;
        output.WriteBuffer(piece->data() + skipped, got - skipped);
        written += std::uint64_t(got - skipped);
        if (options.OnFinal)
            options.OnFinal(written);
        if (options.Progress && !options.Progress(std::uint64_t(input.Position()), total))
            throw EDecompressionStopped();
    }
    // An offset is set only when the stream was told to leave trailing bytes, which happens only
    // when this callback exists.
    if (decompressor->TrailingAt() >= 0)
        options.OnTrailingBytes(std::uint64_t(decompressor->TrailingAt()));
}

} // namespace quorin
