#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorin {

// A line file held whole in memory, read front to back. Reads deliver what is
// left and say how much; the position never leaves the data.
class TLineDataStream {
public:
    TLineDataStream() = default;
    explicit TLineDataStream(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}

    std::int64_t Size() const { return std::int64_t(FBytes.size()); }
    std::int64_t Position() const { return FPosition; }
    std::int64_t Remaining() const { return Size() - FPosition; }
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

    void Rewind() { FPosition = 0; }

    // Moves by offset from the current position, stopping at either end.
    void Seek(std::int64_t offset)
    {
        const std::int64_t target = offset >= Remaining() ? Size() : FPosition + offset;
        FPosition = std::max<std::int64_t>(0, target);
    }

    std::int64_t Read(void* buffer, std::int64_t count)
    {
        const std::int64_t delivered = std::clamp<std::int64_t>(count, 0, Remaining());
        if (delivered > 0)
            std::memcpy(buffer, FBytes.data() + FPosition, std::size_t(delivered));
        FPosition += delivered;
        return delivered;
    }

private:
    std::vector<std::uint8_t> FBytes;
    std::int64_t FPosition = 0;
};

} // namespace quorin
