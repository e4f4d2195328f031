// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

// A line file read front to back, either held whole in memory or read from
// the file through a window, so that a shoreline file of hundreds of MB never
// sits in memory beside the segments made from it. Reads deliver what is left
// and say how much; the position never leaves the data.
class TLineDataStream {
public:
    static constexpr std::size_t DefaultWindow = std::size_t(1) << 20;

    TLineDataStream() = default;
    explicit TLineDataStream(std::vector<std::uint8_t> bytes);
    // Opens a regular file for reading through a window of `window` bytes;
    // anything else (a folder, a FIFO, a device) is refused at once, without
    // waiting for a writer. Throws std::runtime_error when it cannot be read.
    static TLineDataStream OpenFile(const std::string& fileName, std::size_t window = DefaultWindow);

    std::int64_t Size() const { return FSize; }
    std::int64_t Position() const { return FPosition; }
    std::int64_t Remaining() const { return Size() - FPosition; }

    // All the data in memory; the first call on a file reads it whole, for
    // the text readers that decode all of it at once.
    const std::vector<std::uint8_t>& Bytes();

    void Rewind() { FPosition = 0; }

    // Moves by offset from the current position, stopping at either end.
    void Seek(std::int64_t offset)
    {
        const std::int64_t target = offset >= Remaining() ? Size() : FPosition + offset;
        FPosition = std::max<std::int64_t>(0, target);
    }

    // A file that turns out shorter than it was when opened (cut by another
    // program) ends where its data ends. A read error throws.
    std::int64_t Read(void* buffer, std::int64_t count);

private:
    struct TFile;
    bool InWindow() const { return FPosition >= FWindowStart && FPosition < FWindowStart + FWindowLength; }
    bool FillWindow();
    void EndAt(std::int64_t size);

    // In memory: all the data. From a file: the window, which holds
    // FWindowLength bytes of the file from FWindowStart on.
    std::vector<std::uint8_t> FBytes;
    std::int64_t FWindowStart = 0;
    std::int64_t FWindowLength = 0;
    std::shared_ptr<TFile> FFile;
    std::int64_t FSize = 0;
    std::int64_t FPosition = 0;
};

} // namespace quorin
