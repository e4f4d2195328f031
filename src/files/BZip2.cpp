// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZip2.h"

#include <cstdlib>
#include <new>
#include <string>

namespace quorin {

namespace {

// A null block makes the library return its memory error.
void* Allocate(void* /*opaque*/, int items, int size)
{
    if (items < 0 || size < 0)
        return nullptr;
    return std::malloc(static_cast<std::size_t>(items) * static_cast<std::size_t>(size));
}

void Release(void* /*opaque*/, void* block)
{
    std::free(block);
}

std::string ErrorText(int code)
{
    return "error " + std::to_string(code);
}

// The library could not get memory: an out-of-memory error like any other,
// not a fault of the data or of the library.
void CheckMemory(int result)
{
    if (result == BZ_MEM_ERROR)
        throw std::bad_alloc();
}

} // namespace

EBZCompressionError::EBZCompressionError(int code) : EBZip2Error(ErrorText(code)), FCode(code) {}

std::string EBZCompressionError::Meaning() const
{
    return BZ2ErrorMeaning(FCode);
}

std::string BZ2ErrorMeaning(int code)
{
    switch (code) {
    case BZ_SEQUENCE_ERROR:
        return "bytes after the end of the compressed data are not bzip2 data";
    case BZ_DATA_ERROR:
        return "the compressed data is damaged (a block's checksum does not match)";
    case BZ_DATA_ERROR_MAGIC:
        return "not bzip2 data";
    case BZ_UNEXPECTED_EOF:
        return "the compressed data ends too early";
    default:
        return "the bzip2 library failed with code " + std::to_string(code);
    }
}

TCustomBZip2Stream::TCustomBZip2Stream(TStream& input) : FInput(input), FInputPos(input.Position())
{
    FRec.bzalloc = Allocate;
    FRec.bzfree = Release;
    FRec.opaque = nullptr;
    FRec.next_in = FInBuffer.data();
    FRec.avail_in = 0;
}

void TCustomBZip2Stream::Progress()
{
    if (FOnProgress)
        FOnProgress(*this);
}

TBZDecompressionStream::TBZDecompressionStream(TStream& input, bool afterEarlierStreams, bool leaveTrailing)
    : TCustomBZip2Stream(input), FFollowing(afterEarlierStreams), FAnyInput(afterEarlierStreams),
      FLeaveTrailing(leaveTrailing), FStreamStart(FInputPos)
{
    Init();
}

TBZDecompressionStream::~TBZDecompressionStream()
{
    BZ2_bzDecompressEnd(&FRec);
}

void TBZDecompressionStream::Init()
{
    const int result = BZ2_bzDecompressInit(&FRec, 0, 0);
    CheckMemory(result);
    if (result < 0)
        throw EBZDecompressionError(ErrorText(result));
}

std::int32_t TBZDecompressionStream::Read(void* buffer, std::int32_t count)
{
    if (count <= 0)
        return 0;
    FRec.next_out = static_cast<char*>(buffer);
    FRec.avail_out = static_cast<unsigned>(count);
    if (FInput.Position() != FInputPos)
        FInput.SetPosition(FInputPos);
    while (FRec.avail_out > 0 && !FFinished) {
        if (FRec.avail_in == 0 && !Refill())
            break;
        if (FStreamEnded)
            StartNextStream();
        int result = BZ2_bzDecompress(&FRec);
        CheckMemory(result);
        // Bytes after a stream that do not begin another one are garbage
        // after the end, as for a single-stream reader.
        if (result == BZ_DATA_ERROR_MAGIC && FFollowing) {
            if (FLeaveTrailing) {
                FTrailingAt = FStreamStart;
                FFinished = true;
                break;
            }
            result = BZ_SEQUENCE_ERROR;
        }
        if (result < 0)
            throw EBZCompressionError(result);
        FStreamEnded = result == BZ_STREAM_END;
        Progress();
    }
    const std::int32_t delivered = count - static_cast<std::int32_t>(FRec.avail_out);
    FTotalOut += delivered;
    return delivered;
}

// False when the input ended where the data may end: after a stream, or
// before any byte at all (an empty file). Ending inside a stream means the
// file was cut short.
bool TBZDecompressionStream::Refill()
{
    const std::int32_t got = FInput.Read(FInBuffer.data(), InBufferSize);
    if (got == 0) {
        if (FStreamEnded || !FAnyInput) {
            FFinished = true;
            return false;
        }
        throw EBZCompressionError(BZ_UNEXPECTED_EOF);
    }
    FAnyInput = true;
    FRec.next_in = FInBuffer.data();
    FRec.avail_in = static_cast<unsigned>(got);
    FInputPos = FInput.Position();
    return true;
}

void TBZDecompressionStream::StartNextStream()
{
    char* const nextIn = FRec.next_in;
    const unsigned availIn = FRec.avail_in;
    FStreamStart = FInputPos - std::int64_t(availIn);
    char* const nextOut = FRec.next_out;
    const unsigned availOut = FRec.avail_out;
    BZ2_bzDecompressEnd(&FRec);
    Init();
    FRec.next_in = nextIn;
    FRec.avail_in = availIn;
    FRec.next_out = nextOut;
    FRec.avail_out = availOut;
    FStreamEnded = false;
    FFollowing = true;
}

std::int32_t TBZDecompressionStream::Write(const void* /*buffer*/, std::int32_t /*count*/)
{
    throw EBZDecompressionError("Invalid stream operation");
}

std::int64_t TBZDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    if (offset == 0 && origin == TSeekOrigin::soCurrent)
        return FTotalOut;
    throw EBZDecompressionError("Invalid stream operation");
}

} // namespace quorin
