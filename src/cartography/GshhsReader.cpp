// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelCartography.h"
#include "ZelGSHHSdata.h"

#include <new>

namespace quorin {

// A shoreline file is a sequence of polygons, each a header and its points,
// without a file header. Byte order and header length are decided once from
// the first header.
namespace {

constexpr std::int64_t FullHeaderSize = GshhsHeaderWords * 4;
constexpr std::int64_t PointSize = 8;
// No polygon has that many points, so a larger count means the other order.
constexpr std::uint32_t MostPoints = 2000000;
// Lakes smaller than 10 square kilometres (the area is in tenths) are left out.
constexpr std::uint32_t SmallestLake = 100;
// One list entry per 120 bytes of file is enough for real shoreline files.
constexpr std::int64_t BytesPerSegment = 120;

enum Word { wId = 0, wCount = 1, wLevel = 2, wArea = 7, wVersion = 8 };
enum Level { LandLevel = 1, LakeLevel = 2, IslandInLakeLevel = 3 };

std::uint32_t LittleEndianAt(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

struct THeader {
    std::uint32_t Words[GshhsHeaderWords] = {};

    std::uint8_t Level() const { return std::uint8_t(Words[wLevel]); }
    std::uint8_t VersionByte() const { return std::uint8_t(Words[wLevel] >> 8); }
    std::int32_t Count() const { return std::int32_t(Words[wCount]); }

    // Words beyond a shorter header keep what the previous header left.
    void Decode(const std::uint8_t* bytes, std::int64_t length, bool bigEndian)
    {
        for (std::int64_t i = 0; i * 4 < length; ++i)
            Words[i] = LittleEndianAt(bytes + 4 * i);
        if (bigEndian)
            SwapGshhsHeader(Words);
    }

    std::int64_t Read(TLineDataStream& stream, std::int64_t length, bool bigEndian)
    {
        std::uint8_t bytes[FullHeaderSize] = {};
        const std::int64_t delivered = stream.Read(bytes, length);
        Decode(bytes, delivered, bigEndian);
        return delivered;
    }

    bool Wanted() const
    {
        return Level() == LandLevel || Level() == IslandInLakeLevel
            || (Level() == LakeLevel && Words[wArea] >= SmallestLake);
    }
};

// Versions 7 and 9 carry the 44-byte header; a version word of 3 in the
// header of older files marks the 40-byte one.
std::int64_t HeaderLength(const THeader& first)
{
    if (first.VersionByte() == 7 || first.VersionByte() == 9)
        return 44;
    if (first.Words[wVersion] == 3)
        return 40;
    return 36;
}

float MillionthsToDegrees(std::uint32_t word)
{
    return float(static_cast<long double>(std::int32_t(word)) / 1000000.0L);
}

std::unique_ptr<TLineSegment> ReadPolygon(TLineDataStream& stream, std::int32_t count, bool bigEndian)
{
    auto segment = std::make_unique<TLineSegment>();
    segment->PointCount = count;
    segment->SegmentType = 1;
    segment->Points.reset(new TLonLat[std::size_t(count)]);
    for (std::int32_t i = 0; i < count; ++i) {
        // Zero when the file was cut short after its length was taken.
        std::uint8_t bytes[PointSize] = {};
        stream.Read(bytes, PointSize);
        std::uint32_t point[2] = {LittleEndianAt(bytes), LittleEndianAt(bytes + 4)};
        if (bigEndian)
            SwapGshhsPoint(point);
        TLonLat& vertex = segment->Points[std::size_t(i)];
        vertex.Lon = MillionthsToDegrees(point[0]);
        vertex.Lat = MillionthsToDegrees(point[1]);
        segment->IncludeInBox(vertex.Lon, vertex.Lat);
    }
    segment->WrapBoxEastOfDateLine();
    return segment;
}

} // namespace

void TCartogList::LoadGshhs(TLineDataStream& stream)
{
    Clear();
    // The first header decides the byte order and the header length.
    std::uint8_t probe[FullHeaderSize] = {};
    const std::int64_t probed = stream.Read(probe, FullHeaderSize);
    stream.Seek(-probed);
    const bool bigEndian = LittleEndianAt(probe + 4 * wCount) > MostPoints;
    THeader header;
    header.Decode(probe, FullHeaderSize, bigEndian);
    const std::int64_t headerLength = HeaderLength(header);

    SetCapacity(std::size_t(stream.Size() / BytesPerSegment));
    if (probed < FullHeaderSize)
        return;
    try {
        while (header.Read(stream, headerLength, bigEndian) == headerLength) {
            const std::int32_t count = header.Count();
            // A negative count would lead back into data already read, and a
            // count beyond the rest of the file belongs to a damaged or
            // cut-short polygon: either ends the reading, the polygon dropped.
            if (count < 0 || std::int64_t(count) * PointSize > stream.Remaining())
                return;
            if (!header.Wanted()) {
                stream.Seek(std::int64_t(count) * PointSize);
                continue;
            }
            auto segment = ReadPolygon(stream, count, bigEndian);
            RaiseMaxPoints(count);
            AddSegment(std::move(segment));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends the reading; what was added stays.
    }
}

} // namespace quorin
