// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "Canvas.h"
#include "ShareWork.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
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

struct TProjectedVertex {
    TPoint Pixel;
    bool Located = false;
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

    bool Locate(const TLineSegment& segment, std::int32_t j, const TProjectedVertex* pixels, TPoint& pixel)
    {
        if (pixels) {
            pixel = pixels[j].Pixel;
            return pixels[j].Located;
        }
        const TLonLat& vertex = segment.Points[std::size_t(j)];
        return Mapping.GeoToPixel(vertex.Lon, vertex.Lat, pixel.X, pixel.Y);
    }

    void FlushAndReset(bool drawn)
    {
        if (drawn)
            Run.Flush(Canvas);
        Run.Reset();
    }

    // The line is broken where a vertex has no pixel and where it would jump
    // across the map (a wrap at the date line); repeats of a pixel are merged.
    // `pixels`, when given, holds the mapping's answer for every vertex.
    void DrawSegment(const TLineSegment& segment, const TProjectedVertex* pixels)
    {
        const bool drawn = IsDrawnClass(segment.SegmentType);
        Run.Reset();
        bool projected = false;
        TPoint closing;
        for (std::int32_t j = 0; j < segment.PointCount; ++j) {
            TPoint pixel;
            if (!Locate(segment, j, pixels, pixel)) {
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

// Below this many vertices the threads would cost more than they save.
constexpr std::size_t ParallelFromVertices = 20000;

// No more threads than this, however many processors there are.
constexpr unsigned MostProjectionThreads = 16;

// The pixels of the vertices of `segments`, one after the other, worked out
// on several threads, each with its own copy of the mapping: the transform
// is by far the costliest part of drawing the lines, and each vertex's pixel
// depends on nothing but the vertex. Empty when the work is small or the
// mapping is of a derived class, which a copy would not be.
std::vector<TProjectedVertex> ProjectVertices(const std::vector<const TLineSegment*>& segments, const TMapping& mapping,
                                              unsigned threads)
{
    // The first vertex of each segment in the whole run of vertices.
    std::vector<std::size_t> firstVertex{0};
    for (const TLineSegment* segment : segments)
        firstVertex.push_back(firstVertex.back() + std::size_t(std::max<std::int32_t>(segment->PointCount, 0)));
    const std::size_t total = firstVertex.back();
    const TWorkShare share(std::int64_t(total), TSharing{.Threads = std::min(SharingThreads(threads), MostProjectionThreads),
                                                         .SharedFrom = std::int64_t(ParallelFromVertices)});
    if (share.Workers() < 2 || typeid(mapping) != typeid(TMapping))
        return {};
    std::vector<TProjectedVertex> pixels(total);
    // A band of vertices may start and end within a segment.
    share.Ranges([&](unsigned, std::int64_t first, std::int64_t end) {
        TMapping own(mapping);
        std::size_t i = std::size_t(std::upper_bound(firstVertex.begin(), firstVertex.end(), std::size_t(first)) - firstVertex.begin()) - 1;
        for (std::size_t v = std::size_t(first); v < std::size_t(end); ++v) {
            while (v >= firstVertex[i + 1])
                ++i;
            const TLonLat& vertex = segments[i]->Points[v - firstVertex[i]];
            TProjectedVertex& out = pixels[v];
            out.Located = own.GeoToPixel(vertex.Lon, vertex.Lat, out.Pixel.X, out.Pixel.Y);
        }
    });
    return pixels;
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
    DrawOnCanvasThrough(canvas, *Mapping, OffsetX, OffsetY);
}

void TCartogList::DrawThrough(TBitmap& bitmap, TMapping& mapping, std::int32_t OffsetX, std::int32_t OffsetY) const
{
    if (FItems.empty())
        return;
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    DrawOnCanvasThrough(canvas, mapping, OffsetX, OffsetY);
}

void TCartogList::DrawOnCanvasThrough(TCanvas& canvas, TMapping& mapping, std::int32_t OffsetX, std::int32_t OffsetY) const
{
    // Sized from the segments themselves: a damaged file can leave MaxPoints
    // far above any count that was kept.
    std::int64_t mostPoints = 0;
    for (const auto& segment : FItems)
        mostPoints = std::max<std::int64_t>(mostPoints, segment->PointCount);
    TOverlayPass pass{canvas, mapping,
                      JumpThreshold > 0 ? JumpThreshold : ComputedJumpThreshold(mapping),
                      OffsetX, OffsetY, ClosePolygons, TPixelRun(std::size_t(mostPoints + 2))};
    canvas.Brush.SetStyle(TBrushStyle::bsClear);

    const bool regionFilter = RegionSouth != RegionNorth;
    std::vector<const TLineSegment*> segments;
    int index = 0;
    for (TLineSegment* segment = FirstSegment(index); segment; segment = NextSegment(index)) {
        const bool inRegion = segment->MaxLat > RegionSouth && segment->MinLat < RegionNorth
            && segment->MaxLon > RegionWest && segment->MinLon < RegionEast;
        if (regionFilter && !inRegion && !(segment->MinLat < AlwaysDrawnSouthOf))
            continue;
        segments.push_back(segment);
    }
    // The lines are drawn in the list's order whoever worked out their pixels.
    const std::vector<TProjectedVertex> pixels = ProjectVertices(segments, mapping, ProjectionThreads);
    const TProjectedVertex* next = pixels.empty() ? nullptr : pixels.data();
    for (const TLineSegment* segment : segments) {
        pass.DrawSegment(*segment, next);
        if (next)
            next += std::max<std::int32_t>(segment->PointCount, 0);
    }
}

} // namespace quorin
