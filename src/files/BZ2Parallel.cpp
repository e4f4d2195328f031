// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2Parallel.h"

#include "BZ2BlockPipeline.h"
#include "BZ2Markers.h"
#include "BZ2ReadAt.h"
#include "BZ2Sequential.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace quorin {

namespace {

unsigned WorkerCount(const TBZ2Options& options)
{
    if (options.OnCallingThread)
        return 0;
    if (options.Workers > 0)
        return options.Workers;
    return std::max(2u, std::thread::hardware_concurrency());
}

// The stream header at byte offset `at`: "BZh", the block size digit, and the
// first block's marker or the end marker. Its digit goes to level.
bool StreamHeaderAt(int handle, std::uint64_t at, char& level)
{
    std::uint8_t header[10];
    if (ReadAt(handle, at, header, sizeof header) != sizeof header)
        return false;
    if (header[0] != 'B' || header[1] != 'Z' || header[2] != 'h' || header[3] < '1' || header[3] > '9')
        return false;
    const std::uint64_t magic = ReadBits(header, sizeof header, 32, kMagicBits);
    if (magic != kBlockMagic && magic != kEndMagic)
        return false;
    level = char(header[3]);
    return true;
}

// Writes the verified blocks in order and keeps the stream's combined
// checksum; tells where the sequential decoder has to take over.
class TBlockWriter {
public:
    TBlockWriter(TFileStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written)
        : FInput(input), FOutput(output), FOptions(options), FWritten(written), FSize(std::uint64_t(input.Size()))
    {
    }

    void Run()
    {
        char level = 0;
        if (!StreamHeaderAt(FInput.Handle(), 0, level)) {
            HandOver();
            return;
        }
        {
            TBlockPipeline pipeline(FInput.Handle(), FSize, WorkerCount(FOptions), level, HeldBytes());
            if (!WriteStreams(pipeline, level))
                FHandOver = true;
        }
        if (FHandOver)
            HandOver();
    }

private:
    // No block needs to be held past what the output may take.
    std::size_t HeldBytes() const
    {
        if (FOptions.MaxOutput == 0)
            return kHeldBytes;
        return std::size_t(std::min<std::uint64_t>(kHeldBytes, FOptions.MaxOutput + 1));
    }

    // False where the sequential decoder must take over at FStreamStart.
    bool WriteStreams(TBlockPipeline& pipeline, char level)
    {
        std::size_t index = 0;
        for (;;) {
            const std::uint64_t firstBit = (FStreamStart + 4) * 8;
            TBZ2Marker marker{};
            bool found = false;
            while ((found = pipeline.Marker(index, marker)) && marker.Bit < firstBit)
                ++index;
            if (!found || marker.Bit != firstBit)
                return false;
            FInStream = 0;
            std::uint32_t combined = 0;
            while (!marker.End) {
                pipeline.Advance(index, level);
                if (!WriteBlock(pipeline, index, marker, level, combined))
                    return false;
                pipeline.Marker(index, marker);
            }
            if (marker.Bit + kMagicBits + kCrcBits > FSize * 8 || StoredCrc(marker.Bit) != combined)
                return false;
            FStreamStart = (marker.Bit + kMagicBits + kCrcBits + 7) / 8;
            FInStream = 0;
            if (FOptions.Progress && !FOptions.Progress(FStreamStart, FSize))
                throw EDecompressionStopped();
            if (FStreamStart == FSize)
                return true;
            if (!StreamHeaderAt(FInput.Handle(), FStreamStart, level))
                return false;
        }
    }

    std::uint32_t StoredCrc(std::uint64_t markerBit) const
    {
        std::uint8_t bytes[9];
        const std::uint64_t first = (markerBit + kMagicBits) / 8;
        const std::size_t got = ReadAt(FInput.Handle(), first, bytes, sizeof bytes);
        return std::uint32_t(ReadBits(bytes, got, markerBit + kMagicBits - first * 8, kCrcBits));
    }

    // Writes the block at marker `index` and moves index to the marker after
    // it. A block whose range does not decode may hold a false marker: it is
    // merged with the next range until it decodes or grows past any block.
    bool WriteBlock(TBlockPipeline& pipeline, std::size_t& index, const TBZ2Marker& start, char level,
                    std::uint32_t& combined)
    {
        TBZ2Marker next{};
        if (!pipeline.Marker(index + 1, next))
            return false;
        TSlot slot = pipeline.Take(index);
        if (slot.Error)
            std::rethrow_exception(slot.Error);
        std::size_t nextIndex = index + 1;
        if (slot.Level != level)
            slot.Block = pipeline.DecodeRange(FDecoder, FBits, start.Bit, next.Bit, level);
        while (!slot.Block.Ok) {
            if (!pipeline.Marker(++nextIndex, next) || next.Bit - start.Bit > MaxBlockBits(level))
                return false;
            slot.Block = pipeline.DecodeRange(FDecoder, FBits, start.Bit, next.Bit, level);
        }
        if (slot.Block.Held) {
            Write(slot.Block.Bytes.data(), slot.Block.Bytes.size());
        } else {
            const auto sink = [this](const char* bytes, std::size_t count) { Write(bytes, count); };
            // Decoded once already, so these bytes pass the checksum, unless
            // the file changed in between.
            if (!pipeline.DecodeRange(FDecoder, FBits, start.Bit, next.Bit, level, 0, sink).Ok)
                return false;
        }
        combined = (combined << 1 | combined >> 31) ^ slot.Block.Crc;
        index = nextIndex;
        if (FOptions.Progress && !FOptions.Progress(next.Bit / 8, FSize))
            throw EDecompressionStopped();
        return true;
    }

    void Write(const char* bytes, std::size_t count)
    {
        if (count == 0)
            return;
        FOutput.WriteBuffer(bytes, std::int32_t(count));
        FWritten += count;
        FInStream += count;
        if (FOptions.OnFinal)
            FOptions.OnFinal(FWritten);
    }

    void HandOver()
    {
        FInput.SetPosition(std::int64_t(FStreamStart));
        DecompressSequential(FInput, FOutput, FOptions, FWritten, {FStreamStart > 0, FInStream});
    }

    TFileStream& FInput;
    TStream& FOutput;
    const TBZ2Options& FOptions;
    std::uint64_t& FWritten;
    const std::uint64_t FSize;
    std::uint64_t FStreamStart = 0; // byte offset of the stream being written
    std::uint64_t FInStream = 0;    // its bytes written so far
    bool FHandOver = false;
    TBZ2BlockDecoder FDecoder;
    std::vector<std::uint8_t> FBits;
};

} // namespace

void DecompressParallel(TFileStream& input, TStream& output, const TBZ2Options& options, std::uint64_t& written)
{
    TBlockWriter(input, output, options, written).Run();
}

} // namespace quorin
