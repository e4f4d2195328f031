// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>

namespace quorin {

// One vertex: longitude first, then latitude, decimal degrees, east and north
// positive. Longitudes are kept as the file gives them, above 180 included.
struct TLonLat {
    float Lon = 0;
    float Lat = 0;
};
static_assert(sizeof(TLonLat) == 8, "a vertex is two singles");

// One polyline of the overlay with the box around its vertices. The box only
// serves the region filter of the drawing.
struct TLineSegment {
    // A box that any vertex shrinks: minus and plus 2 to the power 31.
    static constexpr float NoMaximum = -2147483648.0f;
    static constexpr float NoMinimum = 2147483648.0f;

    float MaxLat = NoMaximum;
    float MinLat = NoMinimum;
    float MaxLon = NoMaximum;
    float MinLon = NoMinimum;
    std::int32_t PointCount = 0;
    std::uint8_t SegmentType = 0;
    std::unique_ptr<TLonLat[]> Points;

    // Strict comparisons, so that a tie keeps the value already held.
    void IncludeInBox(float lon, float lat)
    {
        if (lon < MinLon)
            MinLon = lon;
        if (lon > MaxLon)
            MaxLon = lon;
        if (lat < MinLat)
            MinLat = lat;
        if (lat > MaxLat)
            MaxLat = lat;
    }

    // Shoreline and track data may run east of 180 degrees; the region filter
    // compares boxes in -180..180, so such edges of the box are brought back
    // while the vertices keep their longitudes. Each edge is tested on its own.
    void WrapBoxEastOfDateLine()
    {
        if (MaxLon > 180.0f)
            MaxLon = float(static_cast<long double>(MaxLon) - 360.0L);
        if (MinLon > 180.0f)
            MinLon = float(static_cast<long double>(MinLon) - 360.0L);
    }
};

} // namespace quorin
