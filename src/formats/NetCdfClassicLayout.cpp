// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfClassicLayout.h"

#include "OpenFailure.h"
#include "ProductError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// Works out from a classic netCDF header where the last variable's data ends. ReadClassicLayout
// walks the header once with THeaderCursor, whose position moves with each read, so the calls must
// keep the order in which the header stores its fields. A failure sticks: later reads give 0, the
// loops stop, and the cursor's state at the end tells a header cut short from a damaged one.
// DataEnd then turns the collected spans into one offset. Sizes that overflow become Unknown, the
// largest value, so an absurd header cannot wrap round to a small, believable end.
constexpr std::uint64_t Unknown = std::numeric_limits<std::uint64_t>::max();

// Saturates instead of wrapping: 2^40 times 2^30 gives Unknown. An Unknown factor stays Unknown
// through later steps, unless the other factor is 0.
std::uint64_t Times(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? Unknown : product;
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? Unknown : sum;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. The test comes first because n + 3 would
// wrap for the three largest values.
std::uint64_t PaddedTo4(std::uint64_t n)
{
    return n > Unknown - 3 ? Unknown : (n + 3) & ~std::uint64_t(3);
}

// Bytes per value of the classic types 1 (byte) to 11 (uint64); 0 for any
// other type code.
std::uint64_t TypeSize(std::uint32_t type)
{
    // Indexed by type code. Slot 0 holds 0, so the tag 0 that a failed cursor returns counts as an
    // unknown type too.
    static const std::uint8_t Sizes[] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
    return type < std::size(Sizes) ? Sizes[type] : 0;
}

constexpr std::uint32_t DimensionTag = 0x0A;
constexpr std::uint32_t VariableTag = 0x0B;
constexpr std::uint32_t AttributeTag = 0x0C;

// Walks the header front to back; any read past the end or any value that
// cannot be right leaves it failed, and later reads give 0.
class THeaderCursor {
public:
    explicit THeaderCursor(const TByteSource& source) : FSource(source) {}

    bool Ok() const { return FOk; }
    // Failed by reading past the end rather than by a wrong value.
    bool RanOut() const { return FRanOut; }
    // Leaves FRanOut alone: once the cursor has run out, the zeros it returns may lead callers
    // here, and the header must still count as cut short.
    void Fail() { FOk = false; }
    void SetWide(bool wide) { FWide = wide; }

    // Reads a big-endian number of at most 8 bytes, the size of the buffer: 00 00 01 02 gives 258.
    // The position moves only when the read succeeds.
    std::uint64_t Word(std::size_t bytes)
    {
        std::uint8_t b[8] = {};
        if (!FOk)
            return 0;
        if (!FSource.Read(FPosition, b, bytes)) {
            FOk = false;
            FRanOut = true;
            return 0;
        }
        FPosition += bytes;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value << 8) | b[i];
        return value;
    }
    std::uint32_t Tag() { return std::uint32_t(Word(4)); }
    // Counts and lengths: 64 bits in CDF-5, 32 bits before.
    std::uint64_t Count() { return Word(FWide ? 8 : 4); }
    void Skip(std::uint64_t bytes)
    {
        if (!FOk)
            return;
        // Compares by subtraction, since FPosition + bytes could overflow. An Unknown length fails
        // the first test, while a skip that ends exactly at the end of the source is allowed.
        if (bytes > FSource.Size() || FPosition > FSource.Size() - bytes)
            FOk = false, FRanOut = true;
        else
            FPosition += bytes;
    }
    void SkipName() { Skip(PaddedTo4(Count())); }
    // A list's element count, checked against the bytes left so that a
    // damaged count cannot ask for a huge table.
    std::uint64_t ListCount(std::uint32_t tag, std::uint64_t leastBytesEach)
    {
        const std::uint32_t got = Tag();
        const std::uint64_t count = Count();
        // An absent list is written as a zero tag and a zero count. A failed cursor also lands
        // here, so callers then loop over nothing.
        if (got == 0 && count == 0)
            return 0;
        if (got != tag || Times(count, leastBytesEach) > FSource.Size())
            Fail();
        return FOk ? count : 0;
    }

private:
    const TByteSource& FSource;
    std::uint64_t FPosition = 0;
    bool FOk = true;
    bool FRanOut = false;
    bool FWide = false;
};

void SkipAttributes(THeaderCursor& cursor)
{
    const std::uint64_t count = cursor.ListCount(AttributeTag, 12);
    for (std::uint64_t i = 0; i < count && cursor.Ok(); ++i) {
        cursor.SkipName();
        const std::uint64_t size = TypeSize(cursor.Tag());
        const std::uint64_t values = cursor.Count();
        // Failing before the skip makes the skip do nothing, so an unknown type is reported as
        // damage and not as running out.
        if (size == 0)
            cursor.Fail();
        cursor.Skip(PaddedTo4(Times(values, size)));
    }
}

struct TVariableSpan {
    std::uint64_t Begin = 0;
    std::uint64_t Bytes = 0; // one record's worth for a record variable
    bool Record = false;
};

// Reads one variable's entry. With dimension lengths {0, 10, 20}, a float variable over all three
// is a record variable of 10 * 20 * 4 = 800 bytes per record. A variable of rank 0 keeps cells at
// 1, a single value.
TVariableSpan ReadVariable(THeaderCursor& cursor, const std::vector<std::uint64_t>& dimensions, bool largeOffsets)
{
    TVariableSpan span;
    cursor.SkipName();
    const std::uint64_t rank = cursor.Count();
    std::uint64_t cells = 1;
    for (std::uint64_t d = 0; d < rank && cursor.Ok(); ++d) {
        const std::uint64_t id = cursor.Count();
        if (id >= dimensions.size()) {
            cursor.Fail();
            break;
        }
        // Only the first dimension may be the record dimension (length 0).
        if (d == 0 && dimensions[id] == 0)
            span.Record = true;
        else
            cells = Times(cells, dimensions[id]);
    }
    SkipAttributes(cursor);
    const std::uint64_t size = TypeSize(cursor.Tag());
    cursor.Count(); // the writer's vsize, rounded and capped: the dimensions say more
    // The width of the offset is separate from that of the counts: version 2 has 64-bit offsets
    // but 32-bit counts.
    span.Begin = cursor.Word(largeOffsets ? 8 : 4);
    if (size == 0)
        cursor.Fail();
    span.Bytes = Times(cells, size);
    return span;
}

// Records interleave the record variables, so one variable's records lie recordSize apart. With
// variables of 6 and 800 bytes, recordSize is 8 + 800 = 808; if the second begins at 1000 and
// there are 3 records, it ends at 1000 + 2 * 808 + 800 = 3416.
std::uint64_t DataEnd(const std::vector<TVariableSpan>& spans, std::uint64_t records)
{
    std::uint64_t recordVariables = 0, recordSize = 0;
    for (const TVariableSpan& span : spans)
        if (span.Record) {
            ++recordVariables;
            recordSize = Plus(recordSize, PaddedTo4(span.Bytes));
        }
    // A lone record variable is stored without padding between records.
    if (recordVariables == 1)
        for (const TVariableSpan& span : spans)
            if (span.Record)
                recordSize = span.Bytes;

    std::uint64_t end = 0;
    for (const TVariableSpan& span : spans) {
        // Without this, records - 1 would wrap round. A streamed file also arrives with 0 records,
        // so only its fixed-size variables count.
        if (span.Record && records == 0)
            continue;
        const std::uint64_t before = span.Record ? Times(records - 1, recordSize) : 0;
        end = std::max(end, Plus(Plus(span.Begin, before), span.Bytes));
    }
    return end;
}

} // namespace

bool TMemoryBytes::Read(std::uint64_t offset, void* out, std::size_t count) const
{
    if (offset > FSize || count > FSize - offset)
        return false;
    std::memcpy(out, FData + offset, count);
    return true;
}

TFileBytes::TFileBytes(const std::string& path)
{
    FDescriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (FDescriptor < 0 || ::fstat(FDescriptor, &info) != 0) {
        // The reason is copied before close, which may change errno. The descriptor is closed by
        // hand because a constructor that throws never runs its destructor.
        const std::string reason = std::strerror(errno);
        if (FDescriptor >= 0)
            ::close(FDescriptor);
        ThrowWithReason(EProductFile("Cannot open " + path), reason);
    }
    FSize = std::uint64_t(info.st_size);
}

TFileBytes::~TFileBytes()
{
    ::close(FDescriptor);
}

bool TFileBytes::Read(std::uint64_t offset, void* out, std::size_t count) const
{
    if (offset > FSize || count > FSize - offset)
        return false;
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        // pread may return fewer bytes than asked, hence the loop. It takes its own offset and
        // leaves the descriptor's position alone.
        const ssize_t n = ::pread(FDescriptor, bytes, count, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file now ends earlier than the size taken when it was opened.
        if (n <= 0)
            return false;
        bytes += n;
        offset += std::uint64_t(n);
        count -= std::size_t(n);
    }
    return true;
}

TClassicLayout ReadClassicLayout(const TByteSource& source)
{
    THeaderCursor cursor(source);
    // The order matters: the three magic bytes are read first, then the version byte after them.
    const std::uint64_t magic = cursor.Word(3), version = cursor.Word(1);
    if (magic != 0x434446 || (version != 1 && version != 2 && version != 5)) // "CDF"
        return {cursor.RanOut() ? TClassicLayout::HeaderCutShort : TClassicLayout::HeaderDamaged, 0};
    cursor.SetWide(version == 5);
    const std::uint64_t records = cursor.Count();
    // A file being streamed gives no count; its records cannot be checked.
    const bool streaming = records == (version == 5 ? Unknown : 0xFFFFFFFFull);

    std::vector<std::uint64_t> dimensions;
    const std::uint64_t dimensionCount = cursor.ListCount(DimensionTag, 8);
    for (std::uint64_t i = 0; i < dimensionCount && cursor.Ok(); ++i) {
        cursor.SkipName();
        dimensions.push_back(cursor.Count());
    }
    SkipAttributes(cursor);
    std::vector<TVariableSpan> spans;
    const std::uint64_t variableCount = cursor.ListCount(VariableTag, 24);
    for (std::uint64_t i = 0; i < variableCount && cursor.Ok(); ++i)
        spans.push_back(ReadVariable(cursor, dimensions, version != 1));
    if (!cursor.Ok())
        return {cursor.RanOut() ? TClassicLayout::HeaderCutShort : TClassicLayout::HeaderDamaged, 0};
    return {TClassicLayout::Read, DataEnd(spans, streaming ? 0 : records)};
}

} // namespace quorin
