// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "Canvas.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace quorin;

namespace {

using Pixels = std::vector<TPoint>;

// Keeps every line call instead of drawing it.
class TRecordingCanvas : public TCanvas {
public:
    using TCanvas::TCanvas;
    std::vector<Pixels> Calls;
    // The points are copied because the array belongs to the caller and may be reused after the
    // call. Nothing reaches the bitmap.
    void Polyline(const TPoint* points, int count) override { Calls.emplace_back(points, points + count); }
};

// A row that the test mapping gives no pixel.
constexpr int NoPixel = -1000000;

// Vertices in pixels: longitude is the column, latitude the row.
class TPixelMapping : public TMapping {
public:
    // GeoToPixel below ignores kind and width; they are set because the list derives its jump
    // threshold from them.
    explicit TPixelMapping(std::int32_t width, std::uint8_t kind = pkCylEquidistantFull)
    {
        SetKind(kind);
        SetWidth(width);
    }
    bool GeoToPixel(float Lon, float Lat, std::int32_t& X, std::int32_t& Y) override
    {
        // Comparing floats for equality works here, since -1000000 is a whole number that a float
        // holds exactly.
        if (Lat == float(NoPixel))
            return false;
        X = std::int32_t(Lon);
        Y = std::int32_t(Lat);
        return true;
    }
};

std::unique_ptr<TLineSegment> Segment(const Pixels& pixels, std::uint8_t type = 0)
{
    auto segment = std::make_unique<TLineSegment>();
    segment->SegmentType = type;
    segment->PointCount = std::int32_t(pixels.size());
    segment->Points.reset(new TLonLat[pixels.size()]);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        segment->Points[i] = {float(pixels[i].X), float(pixels[i].Y)};
        // Gives the segment the same box a load would give it, which the region cases need.
        segment->IncludeInBox(float(pixels[i].X), float(pixels[i].Y));
    }
    return segment;
}

// A list wired to a recording canvas and a pixel mapping. The members stand in order of use: the
// canvas needs the bitmap when it is built, and the list points at the mapping, so the list is
// destroyed first.
struct Scene {
    TBitmap bitmap;
    TRecordingCanvas canvas{bitmap};
    TPixelMapping mapping;
    TCartogList list;

    explicit Scene(std::int32_t width = 8640, bool close = false, std::uint8_t kind = pkCylEquidistantFull)
        : mapping(width, kind)
    {
        list.Mapping = &mapping;
        list.ClosePolygons = close;
    }
    void Add(const Pixels& pixels, std::uint8_t type = 0)
    {
        // A loaded list has MaxPoints at its highest record count; the same is kept up by hand
        // here.
        list.MaxPoints = std::max(list.MaxPoints, std::int32_t(pixels.size()));
        list.AddSegment(Segment(pixels, type));
    }
    // The recorded calls are not cleared, so a second Draw on one scene would return the first
    // one's pieces as well.
    std::vector<Pixels> Draw(std::int32_t offsetX = 0, std::int32_t offsetY = 0)
    {
        list.DrawOnCanvas(canvas, offsetX, offsetY);
        return canvas.Calls;
    }
};

// A line that never jumps: zigzag down one column pair.
Pixels Zigzag(int count)
{
    Pixels run;
    // Neighbouring points always differ, so none are merged, and the row equals the point's index,
    // which lets a test tell where a piece starts.
    for (int i = 0; i < count; ++i)
        run.push_back({i % 2, i});
    return run;
}

} // namespace

TEST(OverlayDrawing, LongRunsGoOutInPiecesOfAtMost16000Points)
{
    struct Case {
        int points;
        std::vector<int> calls;
    };
    // With 16001 points the first piece takes 0 to 15999, and the second repeats 15999 and adds
    // 16000. With 32000 the pieces start at 0, 15999 and 31998, and the last has two points.
    // Exactly 16000 leaves no stray piece, and a single point makes no line.
    const Case cases[] = {{16000, {16000}}, {16001, {16000, 2}}, {32000, {16000, 16000, 2}}, {1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Scene scene;
        scene.Add(Zigzag(c.points));
        const auto calls = scene.Draw();
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(int(calls[i].size()), c.calls[i]);
            // Each piece starts on the last point of the one before.
            EXPECT_EQ(calls[i].front().Y, int(i) * 15999);
        }
    }
}

TEST(OverlayDrawing, StepAcrossTheDateLineBreaksTheLine)
{
    TBitmap bitmap;
    TRecordingCanvas canvas(bitmap);
    // A real mapping, so that neighbouring longitudes on either side of 180 degrees land at
    // opposite edges. At 24 columns a degree, 179.96 gives 8639 and -179.96 gives 1: a step of
    // 8638, beyond the 7200 allowed at this width.
    TMapping mapping;
    mapping.SetKind(pkCylEquidistantFull);
    mapping.SetHeight(4320);
    mapping.SetWidth(8640);
    TCartogList list;
    list.Mapping = &mapping;
    list.ClosePolygons = false;
    auto segment = std::make_unique<TLineSegment>();
    // Columns 8638, 8639, 1, 2 on row 2160.
    const TLonLat vertices[] = {{179.92f, 0}, {179.96f, 0}, {-179.96f, 0}, {-179.92f, 0}};
    segment->PointCount = 4;
    segment->Points.reset(new TLonLat[4]);
    std::copy(std::begin(vertices), std::end(vertices), segment->Points.get());
    list.MaxPoints = 4;
    list.AddSegment(std::move(segment));

    list.DrawOnCanvas(canvas, 0, 0);
    ASSERT_EQ(canvas.Calls.size(), 2u);
    EXPECT_EQ(canvas.Calls[0], (Pixels{{8638, 2160}, {8639, 2160}}));
    EXPECT_EQ(canvas.Calls[1], (Pixels{{1, 2160}, {2, 2160}}));
}

TEST(OverlayDrawing, JumpThresholdFromWidthKindOrOverride)
{
    struct Case {
        const char* what;
        std::int32_t width;
        std::uint8_t kind;
        std::int32_t override;
        int step;
        std::size_t calls;
    };
    // The limit is five sixths of the width (7200 of 8640, 3600 of 4320), or half of it for
    // pkVanDerGrinten. A step equal to the limit is still drawn and one pixel more breaks the
    // line. Only a positive override replaces the limit.
    const Case cases[] = {
        {"7200 at width 8640", 8640, pkCylEquidistantFull, 0, 7200, 1},
        {"7201 at width 8640", 8640, pkCylEquidistantFull, 0, 7201, 0},
        {"3600 at width 4320", 4320, pkCylEquidistantFull, 0, 3600, 1},
        {"3601 at width 4320", 4320, pkCylEquidistantFull, 0, 3601, 0},
        {"half the width for the circle", 8640, pkVanDerGrinten, 0, 4320, 1},
        {"beyond half the width for the circle", 8640, pkVanDerGrinten, 0, 4321, 0},
        {"override replaces", 8640, pkCylEquidistantFull, 5, 5, 1},
        {"override breaks", 8640, pkCylEquidistantFull, 5, 6, 0},
        {"negative override is ignored", 8640, pkCylEquidistantFull, -5, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(c.width, false, c.kind);
        scene.list.JumpThreshold = c.override;
        scene.Add({{10, 10}, {10 + c.step, 10}});
        // A broken two-point line leaves two single points: nothing drawn.
        EXPECT_EQ(scene.Draw().size(), c.calls);
    }
}

TEST(OverlayDrawing, WidthZeroDrawsOnlyVerticalPieces)
{
    Scene scene(0);
    // Width 0 gives a limit of 0, so any change of column breaks the line. Steps between rows are
    // not measured: 5 to 9 to 12 in column 2 stays one run, while the lone first point is dropped.
    scene.Add({{0, 0}, {1, 0}, {1, 5}, {2, 5}, {2, 9}, {2, 12}});
    EXPECT_EQ(scene.Draw(), (std::vector<Pixels>{{{1, 0}, {1, 5}}, {{2, 5}, {2, 9}, {2, 12}}}));
}

TEST(OverlayDrawing, ClosingPixelEndsTheLastRun)
{
    struct Case {
        const char* what;
        bool close;
        Pixels pixels;
        std::vector<Pixels> calls;
    };
    // Closing adds the first pixel of the whole segment to the last run, not that run's own start:
    // 8000 to 8010 ends at column 10, and the first run stays open. A lone last vertex becomes a
    // two-point line this way. A vertex without a pixel breaks the line just as a jump does.
    const Case cases[] = {
        {"closed triangle", true, {{1, 1}, {5, 1}, {5, 5}}, {{{1, 1}, {5, 1}, {5, 5}, {1, 1}}}},
        {"open triangle", false, {{1, 1}, {5, 1}, {5, 5}}, {{{1, 1}, {5, 1}, {5, 5}}}},
        {"closed after a jump", true, {{10, 1}, {20, 1}, {8000, 1}, {8010, 1}},
         {{{10, 1}, {20, 1}}, {{8000, 1}, {8010, 1}, {10, 1}}}},
        // The closing pixel's own jump is not checked.
        {"closed single vertex after a jump", true, {{10, 1}, {20, 1}, {8000, 1}},
         {{{10, 1}, {20, 1}}, {{8000, 1}, {10, 1}}}},
        {"closed after a vertex without a pixel", true, {{1, 1}, {2, 2}, {3, NoPixel}, {4, 4}},
         {{{1, 1}, {2, 2}}, {{4, 4}, {1, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(8640, c.close);
        scene.Add(c.pixels);
        EXPECT_EQ(scene.Draw(), c.calls);
    }
}

TEST(OverlayDrawing, RepeatedPixelsMergeButTheLastVertexStays)
{
    Scene scene;
    // The second (5, 5) and the middle (6, 6) are dropped. The last vertex is kept although it
    // repeats the pixel before it, so six vertices give four points.
    scene.Add({{5, 5}, {5, 5}, {6, 5}, {6, 6}, {6, 6}, {6, 6}});
    EXPECT_EQ(scene.Draw(), (std::vector<Pixels>{{{5, 5}, {6, 5}, {6, 6}, {6, 6}}}));
}

TEST(OverlayDrawing, OffsetsShiftColumnsRightAndRowsUp)
{
    Scene scene;
    // The column offset is added and the row offset taken away: (5, 5) becomes (5 + 100, 5 - 3) =
    // (105, 2).
    scene.Add({{5, 5}, {6, 7}});
    EXPECT_EQ(scene.Draw(100, 3), (std::vector<Pixels>{{{105, 2}, {106, 4}}}));
}

TEST(OverlayDrawing, OnlyClassesZeroFourAndEightAreDrawn)
{
    for (int type = 0; type < 256; ++type) {
        SCOPED_TRACE(type);
        Scene scene;
        scene.Add({{1, 1}, {2, 2}}, std::uint8_t(type));
        // An odd type counts with the even one below it, so 9 is drawn like 8, while 10 and 11 are
        // not. Going through all 256 values also shows that higher bits are not ignored: 16 is not
        // drawn.
        const bool drawn = type == 0 || type == 1 || type == 4 || type == 5 || type == 8 || type == 9;
        EXPECT_EQ(scene.Draw().size(), drawn ? 1u : 0u);
    }
}

TEST(OverlayDrawing, RegionFilterKeepsOverlapsAndTheFarSouth)
{
    struct Case {
        const char* what;
        float south, north, west, east;
        Pixels pixels;
        bool drawn;
    };
    // Touching an edge is not enough; the segment has to reach inside the region. One that goes
    // below -70 is drawn wherever it lies, but -70 itself does not count. Equal south and north
    // bounds switch the filter off, even when west and east differ.
    const Case cases[] = {
        {"inside", 10, 20, 10, 20, {{12, 12}, {14, 14}}, true},
        {"outside", 10, 20, 10, 20, {{30, 12}, {34, 14}}, false},
        {"touching the east edge only", 10, 20, 10, 20, {{20, 12}, {34, 14}}, false},
        {"touching the west edge only", 10, 20, 10, 20, {{0, 12}, {10, 14}}, false},
        {"touching the north edge only", 10, 20, 10, 20, {{12, 20}, {14, 30}}, false},
        {"touching the south edge only", 10, 20, 10, 20, {{12, 0}, {14, 10}}, false},
        {"across the south edge", 10, 20, 10, 20, {{12, 5}, {14, 15}}, true},
        {"across the north edge", 10, 20, 10, 20, {{12, 15}, {14, 25}}, true},
        {"across the west edge", 10, 20, 10, 20, {{5, 12}, {15, 14}}, true},
        {"across the east edge", 10, 20, 10, 20, {{15, 12}, {25, 14}}, true},
        {"around the whole region", 10, 20, 10, 20, {{0, 0}, {30, 30}}, true},
        {"outside reaching 75 south", 10, 20, 10, 20, {{30, 12}, {34, -75}}, true},
        {"outside reaching exactly 70 south", 10, 20, 10, 20, {{30, 12}, {34, -70}}, false},
        {"all bounds equal", 0, 0, 0, 0, {{30, 12}, {34, 14}}, true},
        {"south equals north", 5, 5, 10, 20, {{30, 12}, {34, 14}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.list.RegionSouth = c.south;
        scene.list.RegionNorth = c.north;
        scene.list.RegionWest = c.west;
        scene.list.RegionEast = c.east;
        scene.Add(c.pixels);
        EXPECT_EQ(scene.Draw().size(), c.drawn ? 1u : 0u);
    }
}

TEST(OverlayDrawing, WithoutMappingOrSegmentsTheBitmapIsUntouched)
{
    TBitmap bitmap;
    bitmap.SetSize(20, 20);
    const unsigned modified = bitmap.ModifiedCount();
    TPixelMapping mapping(20);
    TCartogList list;
    list.Mapping = &mapping;
    list.Draw(bitmap, 0, 0);

    list.Mapping = nullptr;
    list.MaxPoints = 2;
    list.AddSegment(Segment({{1, 1}, {5, 5}}));
    list.Draw(bitmap, 0, 0);
    EXPECT_EQ(bitmap.ModifiedCount(), modified);
    // The brush is still solid, so both calls returned before they changed the canvas: the first
    // had no segments and the second no mapping.
    EXPECT_EQ(bitmap.Canvas().Brush.Style(), TBrushStyle::bsSolid);

    // With both present the line is drawn in the pen colour set by the caller. The diagonal from
    // (1, 1) to (5, 5) passes through (3, 3).
    list.Mapping = &mapping;
    bitmap.Canvas().Pen.Color = clGray;
    list.Draw(bitmap, 0, 0);
    EXPECT_EQ(bitmap.Canvas().Brush.Style(), TBrushStyle::bsClear);
    EXPECT_EQ(bitmap.Pixel(3, 3), clGray);
    EXPECT_EQ(bitmap.Pixel(1, 1), clGray);
}

TEST(OverlayDrawing, OversizedMaxPointsFromADamagedFileIsHarmless)
{
    Scene scene;
    scene.Add(Zigzag(3));
    // A damaged count can stay in MaxPoints after its record is dropped. Drawing must not reserve
    // room for that many points, which would take gigabytes for a line of three.
    scene.list.MaxPoints = INT_MAX;
    EXPECT_EQ(scene.Draw().size(), 1u);
}
