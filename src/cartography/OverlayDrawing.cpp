#include "Bitmap.h"
#include "Canvas.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quorin {

namespace {

// The line call of the device context takes no more points than this.
constexpr int MostPolylinePoints = 16000;
// Segments reaching this far south are always drawn, whatever the region.
constexpr float AlwaysDrawnSouthOf = -70.0f;

// Only these classes (the type without its lowest bit) are drawn.
bool IsDrawnClass(std::uint8_t segmentType)
{
    const std::uint8_t drawingClass = segmentType & ~std::uint8_t(1);
    return drawingClass == 0 || drawingClass == 4 || drawingClass == 8;
}

// Wrapping, so that an offset far off the raster cannot overflow.
std::int32_t WrappingAdd(std::int32_t value, std::int32_t by)
{
    return std::int32_t(std::uint32_t(value) + std::uint32_t(by));
}
std::int32_t WrappingSubtract(std::int32_t value, std::int32_t by)
{
    return std::int32_t(std::uint32_t(value) - std::uint32_t(by));
}

// The pixels of one unbroken piece of a segment, in one buffer for the whole
// drawing call.
class TPixelRun {
public:
    explicit TPixelRun(std::size_t room) : FPoints(room) {}

    void Reset()
    {
        FCount = 0;
        FLast = {-1, -1};
    }
    TPoint Last() const { return FLast; }
    void Append(TPoint pixel)
    {
        FPoints[FCount++] = pixel;
        FLast = pixel;
    }

    // Long runs go out in pieces of at most MostPolylinePoints, each piece
    // starting on the last point of the one before.
    void Flush(TCanvas& canvas) const
    {
        const TPoint* start = FPoints.data();
        std::size_t count = FCount;
        if (count < 2)
            return;
        while (count > std::size_t(MostPolylinePoints)) {
            canvas.Polyline(start, MostPolylinePoints);
            start += MostPolylinePoints - 1;
            count -= MostPolylinePoints - 1;
        }
        canvas.Polyline(start, int(count));
    }

private:
    std::vector<TPoint> FPoints;
    std::size_t FCount = 0;
    TPoint FLast{-1, -1};
};

// One drawing call: the settings it keeps fixed and its run buffer.
struct TOverlayPass {
    TCanvas& Canvas;
    TMapping& Mapping;
    std::int64_t JumpThreshold;
    std::int32_t OffsetX;
    std::int32_t OffsetY;
    bool ClosePolygons;
    TPixelRun Run;

    void FlushAndReset(bool drawn)
    {
        if (drawn)
            Run.Flush(Canvas);
        Run.Reset();
    }

    // The line is broken where a vertex has no pixel and where it would jump
    // across the map (a wrap at the date line); repeats of a pixel are merged.
    void DrawSegment(const TLineSegment& segment)
    {
        const bool drawn = IsDrawnClass(segment.SegmentType);
        Run.Reset();
        bool projected = false;
        TPoint closing;
        for (std::int32_t j = 0; j < segment.PointCount; ++j) {
            const TLonLat& vertex = segment.Points[std::size_t(j)];
            TPoint pixel;
            if (!Mapping.GeoToPixel(vertex.Lon, vertex.Lat, pixel.X, pixel.Y)) {
                if (projected)
                    FlushAndReset(drawn);
                continue;
            }
            pixel.X = WrappingAdd(pixel.X, OffsetX);
            pixel.Y = WrappingSubtract(pixel.Y, OffsetY);
            const std::int64_t dX = std::llabs(std::int64_t(Run.Last().X) - pixel.X);
            const std::int64_t dY = std::llabs(std::int64_t(Run.Last().Y) - pixel.Y);
            if (dX > JumpThreshold && projected)
                FlushAndReset(drawn);
            if (!projected) {
                closing = pixel;
                projected = true;
            }
            // The last vertex is kept even on a repeated pixel.
            if (dX > 0 || dY > 0 || j == segment.PointCount - 1)
                Run.Append(pixel);
        }
        // Also after a break, so the last piece leads back to the first pixel.
        if (ClosePolygons && projected)
            Run.Append(closing);
        if (drawn)
            Run.Flush(Canvas);
    }
};

// Half the width for the Van der Grinten circle, five sixths otherwise: a step
// wider than that can only be a wrap to the other side of the map.
std::int64_t ComputedJumpThreshold(const TMapping& mapping)
{
    const std::int64_t width = mapping.GetWidth();
    return mapping.FKind == pkVanDerGrinten ? width * 3 / 6 : width * 5 / 6;
}

} // namespace

void TCartogList::Draw(TBitmap& bitmap, std::int32_t OffsetX, std::int32_t OffsetY)
{
    if (!Mapping || FItems.empty())
        return;
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    DrawOnCanvas(canvas, OffsetX, OffsetY);
}

void TCartogList::DrawOnCanvas(TCanvas& canvas, std::int32_t OffsetX, std::int32_t OffsetY)
{
    if (!Mapping || FItems.empty())
        return;
    // Sized from the segments themselves: a damaged file can leave MaxPoints
    // far above any count that was kept.
    std::int64_t mostPoints = 0;
    for (const auto& segment : FItems)
        mostPoints = std::max<std::int64_t>(mostPoints, segment->PointCount);
    TOverlayPass pass{canvas, *Mapping,
                      JumpThreshold > 0 ? JumpThreshold : ComputedJumpThreshold(*Mapping),
                      OffsetX, OffsetY, ClosePolygons, TPixelRun(std::size_t(mostPoints + 2))};
    canvas.Brush.SetStyle(TBrushStyle::bsClear);

    const bool regionFilter = RegionSouth != RegionNorth;
    int index = 0;
    for (TLineSegment* segment = FirstSegment(index); segment; segment = NextSegment(index)) {
        const bool inRegion = segment->MaxLat > RegionSouth && segment->MinLat < RegionNorth
            && segment->MaxLon > RegionWest && segment->MinLon < RegionEast;
        if (regionFilter && !inRegion && !(segment->MinLat < AlwaysDrawnSouthOf))
            continue;
        pass.DrawSegment(*segment);
    }
}

} // namespace quorin
