// SPDX-License-Identifier: GPL-3.0-or-later
#include "StripDeflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace quorin {

namespace {
// The largest strip one call compresses: the libraries count in 32 bits.
constexpr std::size_t LargestStrip = std::numeric_limits<std::uint32_t>::max() / 2;

std::size_t LevelBufferSize(int level)
{
    switch (level) {
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
    default: return 0;
    }
}

// Room for data that does not compress: stored blocks of at most 65535
// bytes with 5 bytes each of framing, and a block header.
std::size_t IsalBound(std::size_t size) { return size + 5 * (size / 65535 + 2) + ISAL_DEF_MAX_HDR_SIZE + 64; }
} // namespace

TStripDeflater::TStripDeflater(TDeflater deflater, int level) : FDeflater(deflater), FLevel(level)
{
    const int highest = deflater == TDeflater::Isal ? ISAL_DEF_MAX_LEVEL : 9;
    if (level < 0 || level > highest)
        throw std::invalid_argument("No PNG compression level " + std::to_string(level));
    if (deflater == TDeflater::Isal) {
        FLevelBufferSize = LevelBufferSize(level);
        // Zeroed, though the library sets all it uses: its vector code also
        // reads entries of its match table that it has not filled, with no
        // effect on the output, and a memory checker would report each.
        if (FLevelBufferSize > 0)
            FLevelBuffer.reset(new std::uint8_t[FLevelBufferSize]());
    }
}

TStripDeflater::~TStripDeflater() = default;

std::uint8_t* TStripDeflater::Scratch(std::size_t size)
{
    if (size > FScratchSize) {
        FScratch.reset(new std::uint8_t[size]);
        FScratchSize = size;
    }
    return FScratch.get();
}

void TStripDeflater::Deflate(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out)
{
    if (size > LargestStrip)
        throw std::length_error("A PNG strip is too large to compress");
    if (FDeflater == TDeflater::Isal)
        DeflateIsal(rows, size, last, out);
    else
        DeflateZlib(rows, size, last, out);
}

void TStripDeflater::DeflateIsal(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out)
{
    for (std::size_t room = IsalBound(size);; room *= 2) {
        isal_zstream stream;
        isal_deflate_stateless_init(&stream);
        // The stateless start leaves the window's size as it found it: on
        // the stack, whatever this thread ran before. A small number there
        // narrows the window and changes the bytes from thread to thread.
        stream.hist_bits = 0; // the largest window
        stream.level = std::uint32_t(FLevel);
        stream.level_buf = FLevelBuffer.get();
        stream.level_buf_size = std::uint32_t(FLevelBufferSize);
        stream.gzip_flag = IGZIP_DEFLATE;
        stream.end_of_stream = last ? 1 : 0;
        // A full flush ends the strip on a byte boundary.
        stream.flush = last ? NO_FLUSH : FULL_FLUSH;
        stream.next_in = const_cast<std::uint8_t*>(rows);
        stream.avail_in = std::uint32_t(size);
        stream.next_out = Scratch(room);
        stream.avail_out = std::uint32_t(room);
        const int result = isal_deflate_stateless(&stream);
        if (result == COMP_OK) {
            out.assign(FScratch.get(), FScratch.get() + (room - stream.avail_out));
            return;
        }
        if (result != STATELESS_OVERFLOW || room > 2 * LargestStrip)
            throw std::runtime_error("The PNG compressor failed");
    }
}

void TStripDeflater::DeflateZlib(const std::uint8_t* rows, std::size_t size, bool last, std::vector<std::uint8_t>& out)
{
    z_stream z{};
    if (deflateInit2(&z, FLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("The PNG compressor did not start");
    const std::size_t room = deflateBound(&z, uLong(size)) + 16;
    z.next_in = const_cast<std::uint8_t*>(rows);
    z.avail_in = uInt(size);
    z.next_out = Scratch(room);
    z.avail_out = uInt(room);
    // A sync flush ends the strip on a byte boundary.
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool complete = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    const std::size_t written = room - z.avail_out;
    deflateEnd(&z);
    if (!complete)
        throw std::runtime_error("The PNG compressor failed");
    out.assign(FScratch.get(), FScratch.get() + written);
}

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size)
{
    return isal_adler32(adler, bytes, size);
}

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size)
{
    return crc32_gzip_refl(crc, bytes, size);
}

} // namespace quorin
