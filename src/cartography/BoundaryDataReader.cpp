// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelCartography.h"

#include <new>

namespace quorin {

// The boundary file is a bare sequence of records up to its end: a record
// starts with its point count (32-bit) and its segment type (8-bit), followed
// by the vertices as pairs of 16-bit minutes of arc, longitude first. Every
// integer is little-endian.
namespace {

constexpr std::int64_t VertexEntrySize = 4;

// Bytes that the end of the data does not deliver stay zero.
std::int32_t ReadInt32(TLineDataStream& stream)
{
    std::uint8_t bytes[4] = {};
    stream.Read(bytes, 4);
    return std::int32_t(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
                        | std::uint32_t(bytes[3]) << 24);
}

std::uint8_t ReadByte(TLineDataStream& stream)
{
    std::uint8_t byte = 0;
    stream.Read(&byte, 1);
    return byte;
}

float MinutesToDegrees(const std::uint8_t* entry)
{
    const auto minutes = std::int16_t(std::uint16_t(entry[0] | entry[1] << 8));
    return float(static_cast<long double>(minutes) / 60.0L);
}

void ReadVertices(TLineDataStream& stream, TLineSegment& segment)
{
    const std::int32_t count = segment.PointCount;
    std::vector<std::uint8_t> entries(std::size_t(count) * VertexEntrySize);
    stream.Read(entries.data(), std::int64_t(entries.size()));
    segment.Points.reset(new TLonLat[std::size_t(count)]);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + std::size_t(i) * VertexEntrySize;
        TLonLat& point = segment.Points[std::size_t(i)];
        point.Lon = MinutesToDegrees(entry);
        point.Lat = MinutesToDegrees(entry + 2);
        segment.IncludeInBox(point.Lon, point.Lat);
    }
}

} // namespace

void TCartogList::LoadBoundaryData(TLineDataStream& stream)
{
    Clear();
    const std::int64_t size = stream.Size();
    try {
        for (;;) {
            // Fewer bytes than a record's count and type: the file was cut.
            if (const std::int64_t left = size - stream.Position(); left > 0 && left < 5)
                FStoppedShort = true;
            auto segment = std::make_unique<TLineSegment>();
            segment->PointCount = ReadInt32(stream);
            // Also for a record dropped below: the count was read.
            RaiseMaxPoints(segment->PointCount);
            segment->SegmentType = ReadByte(stream);
            // A clean end of the file, or a last record of nothing but its
            // count and type.
            if (stream.Position() == size)
                return;
            if (segment->PointCount > 0) {
                // A count beyond the rest of the file belongs to a damaged or
                // cut-short last record: it is dropped and the reading ends.
                if (std::int64_t(segment->PointCount) * VertexEntrySize > stream.Remaining()) {
                    FStoppedShort = true;
                    return;
                }
                ReadVertices(stream, *segment);
            }
            AddSegment(std::move(segment));
        }
    } catch (const std::bad_alloc&) {
        // Out of memory ends the reading; what was added stays.
    }
}

} // namespace quorin
