// SPDX-License-Identifier: GPL-3.0-or-later
#include "BZ2BlockPipeline.h"

#include "BZ2ReadAt.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace quorin {

namespace {

// Finds the markers of a bzip2 file and decodes the ranges between them ahead of one consumer.
// Scan lists the markers with a slot for each; Work claims an index, decodes it without the lock
// and fills its slot, which Take empties. The consumer asks Marker for an index, moves the floor
// there with Advance, and then calls Take if it is a block; without Advance the workers stop at
// the end of the window and Take could wait forever. With threads running, FMutex guards what they
// share and FChanged announces changes to it.
constexpr std::size_t kScanChunk = 1u << 20;
// Decoded bytes waiting for the writer: past this, workers wait too.
constexpr std::size_t kHeldBudget = 12u << 20;

} // namespace

TBlockPipeline::TBlockPipeline(int handle, std::uint64_t size, unsigned workers, char level, std::size_t hold)
    : FHandle(handle), FSize(size), FWindow(2 * workers + 2), FHold(hold), FInline(workers == 0), FLevel(level)
{
    if (FInline) {
        Scan();
        return;
    }
    try {
        FThreads.reserve(workers + 1);
        FThreads.emplace_back([this] { Scan(); });
        for (unsigned i = 0; i < workers; ++i)
            FThreads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // No destructor runs for a constructor that throws, and destroying a joinable thread ends
        // the process, so the threads already started are joined first.
        Stop();
        throw std::bad_alloc(); // no room for another thread's stack
    } catch (...) {
        Stop();
        throw;
    }
}

TBlockPipeline::~TBlockPipeline()
{
    Stop();
}

bool TBlockPipeline::Marker(std::size_t i, TBZ2Marker& marker)
{
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return i < FMarkers.size() || FScanned; });
    // Markers found before a scan error are still handed out; the error is raised only for an
    // index past them.
    if (i >= FMarkers.size()) {
        if (FScanError)
            std::rethrow_exception(FScanError);
        return false;
    }
    marker = FMarkers[i];
    return true;
}

void TBlockPipeline::Advance(std::size_t i, char level)
{
    const std::lock_guard lock(FMutex);
    // Frees decodings that were not taken. A slot already taken was reset and subtracts nothing;
    // one still being decoded is left to Work.
    for (std::size_t skipped = FFloor; skipped < i && skipped < FSlots.size(); ++skipped)
        Release(FSlots[skipped]);
    FFloor = i;
    FLevel = level;
    FChanged.notify_all();
}

TSlot TBlockPipeline::Take(std::size_t i)
{
    // Needs no lock: no other thread runs, and the scan ended in the constructor.
    if (FInline)
        return DecodeSlot(FInlineDecoder, FInlineBits, FMarkers[i], FMarkers[i + 1], FLevel);
    std::unique_lock lock(FMutex);
    FChanged.wait(lock, [&] { return FSlots[i].Done; });
    TSlot slot = std::move(FSlots[i]);
    // The index is not decoded again, so with workers a second Take of it would wait forever.
    FSlots[i] = TSlot{};
    FHeld -= slot.Block.Bytes.size();
    FChanged.notify_all();
    return slot;
}

TBZ2Block TBlockPipeline::DecodeRange(TBZ2BlockDecoder& decoder, std::vector<std::uint8_t>& bits, std::uint64_t begin,
                                      std::uint64_t end, char level, std::size_t hold,
                                      const TBZ2BlockDecoder::TSink& sink) const
{
    const std::uint64_t first = begin / 8;
    // Bits 100 to 1000 start in byte 12 and need 113 bytes; Decode then sees bits 4 to 904. After
    // a short read it gets the smaller count and refuses the range.
    bits.resize(std::size_t((end + 7) / 8 - first));
    const std::size_t got = ReadAt(FHandle, first, bits.data(), bits.size());
    return decoder.Decode(bits.data(), got, begin - first * 8, end - first * 8, level, hold, sink);
}

void TBlockPipeline::Stop()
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

void TBlockPipeline::Scan()
{
    std::vector<std::uint8_t> chunk(std::size_t(std::min<std::uint64_t>(kScanChunk, FSize)) + 8);
    std::vector<TBZ2Marker> found;
    try {
        for (std::uint64_t at = 0; at < FSize; at += kScanChunk) {
            // A marker that starts in this chunk ends at most six bytes past it.
            const std::size_t wanted = std::size_t(std::min<std::uint64_t>(kScanChunk + 6, FSize - at));
            const std::size_t got = ReadAt(FHandle, at, chunk.data(), wanted);
            found.clear();
            // Only starts within the chunk count, so a marker beginning in the six extra bytes is
            // listed once, by the next round.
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
    // Set after a failure too, or Marker would wait forever.
    FScanned = true;
    FChanged.notify_all();
}

// Frees the bytes of a decoding that the writer passed over.
void TBlockPipeline::Release(TSlot& slot)
{
    FHeld -= slot.Block.Bytes.size();
    std::vector<char>().swap(slot.Block.Bytes);
}

// The range the writer waits for is always taken, whatever is held.
bool TBlockPipeline::TaskReady() const
{
    // A range needs its closing marker, so the last one known has to wait. With 4 workers the
    // window is 10: at floor 20, indexes 20 to 29 can be claimed. The budget is checked before
    // decoding, so work under way may still exceed it.
    const std::size_t next = std::max(FNextTask, FFloor);
    return next + 1 < FMarkers.size() && next < FFloor + FWindow && (next == FFloor || FHeld < kHeldBudget);
}

TSlot TBlockPipeline::DecodeSlot(TBZ2BlockDecoder& decoder, std::vector<std::uint8_t>& bits, TBZ2Marker from,
                                 TBZ2Marker to, char level) const
{
    TSlot slot;
    slot.Level = level;
    try {
        // At level '9' the limit is 19048576 bits; a longer range is not read and comes back with
        // Ok false.
        if (to.Bit - from.Bit <= MaxBlockBits(level))
            slot.Block = DecodeRange(decoder, bits, from.Bit, to.Bit, level, FHold);
    } catch (...) {
        // Kept for the consumer, since an exception leaving a worker thread would end the process.
        slot.Error = std::current_exception();
    }
    slot.Done = true;
    return slot;
}

void TBlockPipeline::Work()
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
        // Copied under the lock, as the scan may reallocate FMarkers during the decoding.
        const TBZ2Marker from = FMarkers[i], to = FMarkers[i + 1];
        // The slot of an end marker never becomes Done, so Take must not wait for one.
        if (from.End)
            continue;
        const char level = FLevel;
        lock.unlock();
        TSlot slot = DecodeSlot(decoder, bits, from, to, level);
        lock.lock();
        // Advance has already passed this slot, so bytes counted now would never be subtracted
        // from FHeld.
        if (i < FFloor)
            std::vector<char>().swap(slot.Block.Bytes); // passed over meanwhile
        FHeld += slot.Block.Bytes.size();
        FSlots[i] = std::move(slot);
        FChanged.notify_all();
    }
}

} // namespace quorin
