// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Stream.h"

#include <bzlib.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace quorin {

class EBZip2Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The data did not decode: what() is "error N" with the library's code N
// (callers and scripts match on it), Meaning() says what that code means.
class EBZCompressionError : public EBZip2Error {
public:
    using EBZip2Error::EBZip2Error;
    explicit EBZCompressionError(int code);
    int Code() const { return FCode; }
    std::string Meaning() const;

private:
    int FCode = 0;
};

// What a code of the library means for the data, in words for people.
std::string BZ2ErrorMeaning(int code);
class EBZDecompressionError : public EBZip2Error {
public:
    using EBZip2Error::EBZip2Error;
};

// State shared by the bzip2 streams: the compressed input (not owned), the
// library's stream record and the chunk of input it is consuming.
class TCustomBZip2Stream : public TStream {
public:
    using TProgressEvent = std::function<void(TCustomBZip2Stream& sender)>;
    static constexpr std::int32_t InBufferSize = 131072;

    // Called after every call into the library.
    void SetOnProgress(TProgressEvent event) { FOnProgress = std::move(event); }

protected:
    explicit TCustomBZip2Stream(TStream& input);
    void Progress();

    TStream& FInput;
    std::int64_t FInputPos;
    TProgressEvent FOnProgress;
    bz_stream FRec{};
    std::array<char, InBufferSize> FInBuffer{};
};

// Reads the decompressed bytes of a bzip2 file. Streams that follow one
// another in the input, as parallel compressors write them, read as one.
class TBZDecompressionStream : public TCustomBZip2Stream {
public:
    // The input must stand at the start of the compressed data, or, when
    // afterEarlierStreams, at the start of a stream that follows others read
    // elsewhere (bytes there that start no stream are then garbage after the
    // end). Garbage after the end raises "error -1", unless leaveTrailing:
    // then the data ends there, and TrailingAt() tells where it began.
    explicit TBZDecompressionStream(TStream& input, bool afterEarlierStreams = false, bool leaveTrailing = false);
    ~TBZDecompressionStream() override;

    // Up to count bytes; fewer only at the end of the data, then 0.
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Only tells the position (offset 0 from the current position).
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    // The input offset of bytes left aside after the last stream; -1 when none.
    std::int64_t TrailingAt() const { return FTrailingAt; }

private:
    void Init();
    bool Refill();
    void StartNextStream();

    bool FStreamEnded = false; // the library met an end-of-stream marker
    bool FFollowing = false;   // the current stream is not the first one
    bool FFinished = false;    // the input ended just after a stream
    bool FAnyInput = false;
    bool FLeaveTrailing = false;
    std::int64_t FStreamStart = 0; // input offset of the current stream
    std::int64_t FTrailingAt = -1;
    std::int64_t FTotalOut = 0;
};

} // namespace quorin
