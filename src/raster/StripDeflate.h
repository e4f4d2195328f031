// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorin {

// The deflate implementations a PNG can be compressed with. Isal (the
// storage acceleration library's igzip) compresses product pictures about
// four times as fast as zlib at its level 1, and smaller; zlib stays for
// its higher levels.
enum class TDeflater : std::uint8_t { Isal, Zlib };

// Compresses strips of filtered PNG rows as raw deflate data, one strip at
// a time, each on its own (no history from the one before). A strip that is
// not the last ends on a byte boundary without a final block, so that the
// next strip's data can follow it directly in one stream. One deflater per
// thread: it keeps its working memory from strip to strip.
class TStripDeflater {
public:
    // Levels: 0 to 3 for Isal, 0 to 9 for zlib; std::invalid_argument for
    // any other.
    TStripDeflater(TDeflater deflater, int level);
    ~TStripDeflater();
    TStripDeflater(const TStripDeflater&) = delete;
    TStripDeflater& operator=(const TStripDeflater&) = delete;

    // Replaces `out` with the compressed strip.
    void Deflate(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out);

private:
    void DeflateIsal(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out);
    void DeflateZlib(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out);
    std::uint8_t* Scratch(std::size_t size);

    TDeflater FDeflater;
    int FLevel;
    std::unique_ptr<std::uint8_t[]> FLevelBuffer;
    std::size_t FLevelBufferSize = 0;
    std::unique_ptr<std::uint8_t[]> FScratch;
    std::size_t FScratchSize = 0;
};

// The zlib stream's checksum, continued over more bytes.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size);

// The PNG chunks' checksum, continued over more bytes.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

} // namespace quorin
