// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorin {

// The bytes of a file or of a block of memory, read at any offset.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // False when the range does not lie inside the source.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t count) const = 0;
};

class TMemoryBytes : public TByteSource {
public:
    TMemoryBytes(const void* data, std::size_t size) : FData(static_cast<const std::uint8_t*>(data)), FSize(size) {}
    std::uint64_t Size() const override { return FSize; }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const override;

private:
    const std::uint8_t* FData;
    std::size_t FSize;
};

class TFileBytes : public TByteSource {
public:
    // Raises EProductFile when the file cannot be opened.
    explicit TFileBytes(const std::string& path);
    ~TFileBytes() override;
    TFileBytes(const TFileBytes&) = delete;
    TFileBytes& operator=(const TFileBytes&) = delete;
    std::uint64_t Size() const override { return FSize; }
    bool Read(std::uint64_t offset, void* out, std::size_t count) const override;

private:
    int FDescriptor = -1;
    std::uint64_t FSize = 0;
};

// What the header of a classic, 64-bit offset or CDF-5 file lays out. Such
// a file keeps each variable's data at the offset its header gives, and the
// library reads whatever lies past the end of a file cut short as zeros, so
// the size the header lays out is the only sign of the damage.
struct TClassicLayout {
    enum TState { Read, HeaderCutShort, HeaderDamaged } State = Read;
    // The end of the last variable's data (when the header was read).
    std::uint64_t DataEnd = 0;
};

TClassicLayout ReadClassicLayout(const TByteSource& source);

} // namespace quorin
