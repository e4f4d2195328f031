#include "BZ2Parallel.h"

#include "BZ2BlockDecoder.h"
#include "BZ2Markers.h"
#include "BZ2Sequential.h"
#include "BZ2ReadAt.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace quorin {

namespace {

constexpr std::size_t kScanChunk = 1u << 20;
// A block's bytes kept for writing; a block that decompresses to more (long
// runs of one byte) is decoded again by the writer, straight to the output.
constexpr std::size_t kHeldBytes = 8u << 20;
// Decoded bytes waiting for the writer: past this, workers wait too.
constexpr std::size_t kHeldBudget = 12u << 20;

// No block can be longer: each of its up to level x 100000 symbols takes at
// most 20 bits, and its tables take less than the margin. A candidate range
// past this is no block, however it is merged.
std::uint64_t MaxBlockBits(char level)
{
    return std::uint64_t(level - '0') * 100000 * 20 + (std::uint64_t(1) << 20);
}

unsigned WorkerCount(const TBZ2Options& options)
{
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

// The decoding of the bits from one marker to the next.
struct TSlot {
    bool Done = false;
    char Level = 0;
    TBZ2Block Block;
    std::exception_ptr Error;
};

// A scanning thread lists the markers; workers decode the range from each
// block marker to the next marker ahead of the writer, at most `window`
// ranges ahead of it, so that only a few blocks' bytes are held at a time.
class TBlockPipeline {
public:
    TBlockPipeline(int handle, std::uint64_t size, unsigned workers, char level)
        : FHandle(handle), FSize(size), FWindow(2 * workers + 2), FLevel(level)
    {
        try {
            FThreads.reserve(workers + 1);
            FThreads.emplace_back([this] { Scan(); });
            for (unsigned i = 0; i < workers; ++i)
                FThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            Stop();
            throw std::bad_alloc(); // no room for another thread's stack
        } catch (...) {
            Stop();
            throw;
        }
    }
    ~TBlockPipeline() { Stop(); }
    TBlockPipeline(const TBlockPipeline&) = delete;
    TBlockPipeline& operator=(const TBlockPipeline&) = delete;

    // The marker at index i, once scanned; false when there is none.
    bool Marker(std::size_t i, TBZ2Marker& marker)
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return i < FMarkers.size() || FScanned; });
        if (i >= FMarkers.size()) {
            if (FScanError)
                std::rethrow_exception(FScanError);
            return false;
        }
        marker = FMarkers[i];
        return true;
    }

    // The writer stands at marker i, in a stream of the given block size.
    void Advance(std::size_t i, char level)
    {
        const std::lock_guard lock(FMutex);
        for (std::size_t skipped = FFloor; skipped < i && skipped < FSlots.size(); ++skipped)
            Release(FSlots[skipped]);
        FFloor = i;
        FLevel = level;
        FChanged.notify_all();
    }

    // The decoding of block marker i up to marker i + 1, which must exist.
    TSlot Take(std::size_t i)
    {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FSlots[i].Done; });
        TSlot slot = std::move(FSlots[i]);
        FSlots[i] = TSlot{};
        FHeld -= slot.Block.Bytes.size();
        FChanged.notify_all();
        return slot;
    }

private:
    void Stop()
    {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
            FChanged.notify_all();
        }
        for (auto& thread : FThreads)
            thread.join();
        FThreads.clear();
    }

    void Scan()
    {
        std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(kScanChunk, FSize)) + 8);
        std::vector<TBZ2Marker> found;
        try {
            for (std::uint64_t at = 0; at < FSize; at += kScanChunk) {
                // A marker that starts in this chunk ends at most six bytes past it.
                const std::size_t wanted = std::size_t(std::min<std::uint64_t>(kScanChunk + 6, FSize - at));
                const std::size_t got = ReadAt(FHandle, at, chunk.data(), wanted);
                found.clear();
                ScanMarkers(chunk.data(), got, 0, std::min(kScanChunk, got), at * 8, found);
                const std::lock_guard lock(FMutex);
                FMarkers.insert(FMarkers.end(), found.begin(), found.end());
                FSlots.resize(FMarkers.size());
                FChanged.notify_all();
                if (FStop || got < wanted)
                    break;
            }
        } catch (...) {
            const std::lock_guard lock(FMutex);
            FScanError = std::current_exception();
        }
        const std::lock_guard lock(FMutex);
        FScanned = true;
        FChanged.notify_all();
    }

    // Frees the bytes of a decoding that the writer passed over.
    void Release(TSlot& slot)
    {
        FHeld -= slot.Block.Bytes.size();
        std::vector<char>().swap(slot.Block.Bytes);
    }

    // The range the writer waits for is always taken, whatever is held.
    bool TaskReady() const
    {
        const std::size_t next = std::max(FNextTask, FFloor);
        return next + 1 < FMarkers.size() && next < FFloor + FWindow && (next == FFloor || FHeld < kHeldBudget);
    }

    void Work()
    {
        TBZ2BlockDecoder decoder;
        std::vector<std::uint8_t> bits;
        std::unique_lock lock(FMutex);
        for (;;) {
            FChanged.wait(lock, [&] { return FStop || TaskReady(); });
            if (FStop)
                return;
            FNextTask = std::max(FNextTask, FFloor);
            const std::size_t i = FNextTask++;
            const TBZ2Marker from = FMarkers[i], to = FMarkers[i + 1];
            if (from.End)
                continue;
            TSlot slot;
            slot.Level = FLevel;
            lock.unlock();
            try {
                if (to.Bit - from.Bit <= MaxBlockBits(slot.Level))
                    slot.Block = DecodeRange(decoder, bits, from.Bit, to.Bit, slot.Level);
            } catch (...) {
                slot.Error = std::current_exception();
            }
            lock.lock();
            slot.Done = true;
            if (i < FFloor)
                std::vector<char>().swap(slot.Block.Bytes); // passed over meanwhile
            FHeld += slot.Block.Bytes.size();
            FSlots[i] = std::move(slot);
            FChanged.notify_all();
        }
    }

public:
    TBZ2Block DecodeRange(TBZ2BlockDecoder& decoder, std::vector<std::uint8_t>& bits, std::uint64_t begin,
                          std::uint64_t end, char level, std::size_t hold = kHeldBytes,
                          const TBZ2BlockDecoder::TSink& sink = {}) const
    {
        const std::uint64_t first = begin / 8;
        bits.resize(std::size_t((end + 7) / 8 - first));
        const std::size_t got = ReadAt(FHandle, first, bits.data(), bits.size());
        return decoder.Decode(bits.data(), got, begin - first * 8, end - first * 8, level, hold, sink);
    }

private:
    const int FHandle;
    const std::uint64_t FSize;
    const std::size_t FWindow;
    std::size_t FHeld = 0; // bytes in decoded slots that the writer has not taken
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TBZ2Marker> FMarkers;
    std::deque<TSlot> FSlots;
    bool FScanned = false;
    std::exception_ptr FScanError;
    std::size_t FNextTask = 0;
    std::size_t FFloor = 0;
    char FLevel;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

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
            TBlockPipeline pipeline(FInput.Handle(), FSize, WorkerCount(FOptions), level);
            if (!WriteStreams(pipeline, level))
                FHandOver = true;
        }
        if (FHandOver)
            HandOver();
    }

private:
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
