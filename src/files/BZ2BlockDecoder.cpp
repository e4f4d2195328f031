// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2BlockDecoder.h"

#include "BZ2Markers.h"
#include "BZip2.h"

#include <bzlib.h>

#include <cstdlib>
#include <new>
#include <string>

namespace quorin {

namespace {

// Decodes one bzip2 block at a time by wrapping its bits as a small stream and running the library
// over that. Decode checks the range, has BuildStream lay out the stream in FStream, then draws
// the output through FPiece; each piece goes to the sink, if there is one, and into the result
// while it fits. The library's memory comes from Allocate and goes back through Release, which
// share the FSpare list, so later blocks can reuse the buffers of earlier ones.
constexpr std::size_t kPieceSize = 65536;

// Put only sets bits and never clears them, so the bytes must be zero from the start position on.
class TBitWriter {
public:
    TBitWriter(std::vector<std::uint8_t>& bytes, std::uint64_t bit) : FBytes(bytes), FBit(bit) {}
    void Put(std::uint64_t value, unsigned count)
    {
        // Highest bit first: Put(5, 3) at bit 6 sets bits 6 and 8, which is 0x02 in the first byte
        // and 0x80 in the next.
        for (unsigned i = count; i-- > 0; ++FBit)
            if ((value >> i) & 1u)
                FBytes[std::size_t(FBit / 8)] |= std::uint8_t(0x80u >> (FBit % 8));
    }

private:
    std::vector<std::uint8_t>& FBytes;
    std::uint64_t FBit;
};

} // namespace

TBZ2BlockDecoder::TBZ2BlockDecoder() = default;

TBZ2BlockDecoder::~TBZ2BlockDecoder()
{
    // FSpare keeps the addresses the library saw; the start that malloc returned lies one
    // max_align_t before.
    for (const auto& spare : FSpare)
        std::free(static_cast<char*>(spare.second) - sizeof(std::max_align_t));
}

// The library asks for the same few sizes for every block (its state and,
// in fast mode, four bytes per byte of block size); handing the freed blocks
// back spares the pages being mapped anew each time.
void* TBZ2BlockDecoder::Allocate(void* self, int items, int size)
{
    if (items < 0 || size < 0)
        return nullptr;
    const std::size_t bytes = std::size_t(items) * std::size_t(size);
    auto& spares = static_cast<TBZ2BlockDecoder*>(self)->FSpare;
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->first == bytes) {
            void* block = it->second;
            spares.erase(it);
            return block;
        }
    }
    // The size is stored in front because Release is not told it. The prefix is a whole
    // max_align_t wide so that the address handed out stays aligned.
    void* block = std::malloc(bytes + sizeof(std::max_align_t));
    if (block == nullptr)
        return nullptr;
    *static_cast<std::size_t*>(block) = bytes;
    return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void TBZ2BlockDecoder::Release(void* self, void* block)
{
    if (block == nullptr)
        return;
    char* const start = static_cast<char*>(block) - sizeof(std::max_align_t);
    auto& spares = static_cast<TBZ2BlockDecoder*>(self)->FSpare;
    // Growing the list can itself run out of memory. The block is then freed for real, as no
    // exception may pass through the C library.
    try {
        spares.emplace_back(*reinterpret_cast<std::size_t*>(start), block);
    } catch (const std::bad_alloc&) {
        std::free(start);
    }
}

void TBZ2BlockDecoder::BuildStream(const std::uint8_t* bytes, std::size_t size, std::uint64_t begin,
                                   std::uint64_t end, char level, std::uint32_t crc)
{
    const std::uint64_t bits = end - begin;
    // Rounded up to whole bytes: 203 bits of block, 48 of end marker and 32 of checksum make 283,
    // so 36 bytes follow the header. TBitWriter relies on the zeros, which also pad the last byte.
    FStream.assign(std::size_t(4 + (bits + kMagicBits + kCrcBits + 7) / 8), 0);
    FStream[0] = 'B';
    FStream[1] = 'Z';
    FStream[2] = 'h';
    FStream[3] = std::uint8_t(level);
    const std::size_t first = std::size_t(begin / 8);
    const unsigned shift = unsigned(begin % 8);
    const std::size_t whole = std::size_t(bits / 8);
    std::uint8_t* const out = FStream.data() + 4;
    if (shift == 0) {
        for (std::size_t i = 0; i < whole; ++i)
            out[i] = bytes[first + i];
    } else {
        // With begin 13, first is 1 and shift is 5: out[0] takes the low 3 bits of bytes[1] and
        // the high 5 of bytes[2].
        for (std::size_t i = 0; i < whole; ++i)
            out[i] = std::uint8_t(bytes[first + i] << shift | bytes[first + i + 1] >> (8 - shift));
    }
    TBitWriter writer(FStream, 32 + std::uint64_t(whole) * 8);
    // Zero is left out because ReadBits would then shift a 64-bit word by 64, which is undefined.
    const unsigned rest = unsigned(bits % 8);
    if (rest > 0)
        writer.Put(ReadBits(bytes, size, begin + std::uint64_t(whole) * 8, rest), rest);
    writer.Put(kEndMagic, kMagicBits);
    // The combined checksum starts at 0, so over a single block it equals that block's own.
    writer.Put(crc, kCrcBits);
}

TBZ2Block TBZ2BlockDecoder::Decode(const std::uint8_t* bytes, std::size_t size, std::uint64_t begin,
                                   std::uint64_t end, char level, std::size_t hold, const TSink& sink)
{
    TBZ2Block block;
    // Too short for a marker and a checksum, or reaching past the bytes at hand: Ok stays false
    // and the sink gets nothing.
    if (end < begin + kMagicBits + kCrcBits || (end + 7) / 8 > size)
        return block;
    block.Crc = std::uint32_t(ReadBits(bytes, size, begin + kMagicBits, kCrcBits));
    BuildStream(bytes, size, begin, end, level, block.Crc);

    bz_stream stream{};
    stream.bzalloc = Allocate;
    stream.bzfree = Release;
    stream.opaque = this;
    const int started = BZ2_bzDecompressInit(&stream, 0, 0);
    if (started == BZ_MEM_ERROR)
        throw std::bad_alloc();
    if (started != BZ_OK)
        throw EBZDecompressionError("error " + std::to_string(started));
    // Runs on every way out, also when the sink throws, and so returns the library's buffers to
    // FSpare.
    struct TEnd {
        bz_stream& stream;
        ~TEnd() { BZ2_bzDecompressEnd(&stream); }
    } ending{stream};

    FPiece.resize(kPieceSize);
    stream.next_in = reinterpret_cast<char*>(FStream.data());
    stream.avail_in = unsigned(FStream.size());
    for (;;) {
        stream.next_out = FPiece.data();
        stream.avail_out = unsigned(FPiece.size());
        const int result = BZ2_bzDecompress(&stream);
        if (result == BZ_MEM_ERROR)
            throw std::bad_alloc();
        const std::size_t got = FPiece.size() - stream.avail_out;
        if (got > 0) {
            block.Size += got;
            if (sink)
                sink(FPiece.data(), got);
            // Size already counts this piece. With a hold of 8 MiB, 128 full pieces fit exactly;
            // one more clears Held for good, while decoding goes on for the sink and the checksum.
            if (block.Held && block.Size <= hold) {
                // Address space only: the pages that stay untouched cost
                // nothing, and the bytes are not copied again as the block
                // grows. Not before a second piece: a block that fits in one
                // (short inputs, the last block) then needs no more room,
                // where setting it aside costs a sanitized build dearly.
                if (block.Size > got)
                    block.Bytes.reserve(hold);
                block.Bytes.insert(block.Bytes.end(), FPiece.data(), FPiece.data() + got);
            } else if (block.Held) {
                block.Held = false;
                std::vector<char>().swap(block.Bytes);
            }
        }
        if (result == BZ_STREAM_END) {
            // Input left over means that the stream ended earlier than the one built here.
            block.Ok = stream.avail_in == 0;
            break;
        }
        // An error, or the bits ran out inside the block.
        if (result != BZ_OK || (stream.avail_out > 0 && stream.avail_in == 0))
            break;
    }
    return block;
}

} // namespace quorin
