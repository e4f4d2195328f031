// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule drawing: what each kind draws, the labels, the special
// parallels, the canvas state it leaves, and one sheet per kind with the
// shipped coastlines for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "BitmapPng.h"
#include "Canvas.h"
#include "TestOutput.h"
#include "Utils.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

using namespace quorin;

namespace {

constexpr TColor TextColour = RGBColour(200, 0, 0);
constexpr TColor LineColour = RGBColour(0, 150, 0);
constexpr TColor OutlineColour = RGBColour(255, 255, 0);
constexpr TColor CoastColour = clGray;

constexpr std::uint8_t NoSpecials = 0;
constexpr std::uint8_t Tropics = (1u << 1) | (1u << 3);

// A canvas that also keeps every polyline it is given, with the pen style
// it was drawn in.
class TRecordingCanvas : public TCanvas {
public:
    using TCanvas::TCanvas;
    struct TRecorded {
        std::vector<TPoint> points;
        TPenStyle style;
    };
    std::vector<TRecorded> Lines;

    void Polyline(const TPoint* points, int count) override
    {
        Lines.push_back({std::vector<TPoint>(points, points + count), Pen.Style});
        TCanvas::Polyline(points, count);
    }
};

// The view each kind's sheet shows on 1000 x 500 pixels.
struct TView {
    std::uint8_t kind;
    float centreLon, centreLat;
    float lonSpan, latSpan;
    float std1, std2; // 0: the setters' own (the centre latitude)
    std::uint8_t panel;
    const char* why;
};

const TView Views[] = {
    {pkUnknown, 0, 0, 0, 0, 0, 0, 0, "projects nothing: the sheet stays blank"},
    {pkCylEquidistantFull, 0, 0, 0, 0, 0, 0, 0, "the viewer's global layout"},
    {pkCylEquidistantZoomed, 10, 48, 60, 30, 0, 0, 0, "Europe, two degrees of longitude per degree of latitude"},
    {pkAzimuthalEquidistant, 10, 45, 0, 0, 0, 0, 0, "fixed scale: the globe out to its 12000 km limit"},
    {pkAzimuthalEquidistantWide, 10, 45, 0, 100, 0, 0, 0, "100 degrees of latitude fitted to the height"},
    {pkMercatorFull, 0, 0, 0, 0, 0, 0, 0, "presets: the whole width, equator on the middle row"},
    {pkMercatorZoomed, 10, 50, 60, 30, 0, 0, 0, "Europe"},
    {pkOrthographic, 10, 45, 0, 120, 0, 0, 0, "the visible cap fitted to the height"},
    {pkLinearisedOrthographic, 10, 45, 0, 120, 0, 0, 0, "as the orthographic view"},
    {pkPolarStereographic, 0, 65, 0, 50, 0, 0, 0, "the Arctic down to 40N"},
    {pkLambertConformalConic, 10, 50, 0, 0, 35, 65, 0, "Europe on the cone cutting 35N and 65N"},
    {pkGnomonic, 10, 45, 0, 80, 0, 0, 0, "80 degrees of latitude fitted to the height"},
    {pkVanDerGrinten, 0, 0, 0, 0, 0, 0, 0, "panel 0: the whole world"},
    {pkGreatCircle, 10, 45, 0, 180, 0, 0, 0, "the whole sphere: pole to pole fills the height"},
    {pkLinearBased, 10, 45, 60, 30, 0, 0, 0, "as the zoomed layout; lines cover the northern hemisphere"},
};

// The fitted kinds divide by the centre's sine and cosine, so the centre
// comes before the size and the spans.
TMapping MappingFor(const TView& v, std::int32_t width = 1000, std::int32_t height = 500)
{
    TMapping m;
    m.SetKind(v.kind);
    m.Panel = v.panel;
    m.SetCentreLon(v.centreLon);
    m.SetCentreLat(v.centreLat);
    if (v.std1 != 0)
        m.SetStdParallel1(v.std1);
    if (v.std2 != 0)
        m.SetStdParallel2(v.std2);
    m.SetHeight(height);
    m.SetWidth(width);
    if (v.lonSpan != 0)
        m.SetLonSpan(v.lonSpan);
    if (v.latSpan != 0)
        m.SetLatSpan(v.latSpan);
    return m;
}

TMapping Kind1(std::int32_t width, std::int32_t height)
{
    TMapping m;
    m.SetKind(pkCylEquidistantFull);
    m.SetHeight(height);
    m.SetWidth(width);
    return m;
}

void SizeWhite(TBitmap& b, std::int32_t width, std::int32_t height)
{
    b.SetSize(width, height);
}

std::size_t CountColour(const TBitmap& b, TColor colour)
{
    std::size_t n = 0;
    for (std::int32_t y = 0; y < b.Height(); ++y)
        for (std::int32_t x = 0; x < b.Width(); ++x)
            n += b.Pixel(x, y) == colour;
    return n;
}

// The font the labels are drawn in.
TFont LabelFont()
{
    TFont f;
    f.Name = "Small Fonts";
    f.Size = 7;
    return f;
}

// Draws the label as the graticule should, centred on (x, y), on a blank
// bitmap of the same size, and expects every pixel it paints in `actual`.
void ExpectLabel(const TBitmap& actual, const std::string& text, std::int32_t x, std::int32_t y)
{
    TBitmap reference;
    reference.SetSize(actual.Width(), actual.Height());
    TCanvas& c = reference.Canvas();
    c.Font = LabelFont();
    c.Brush.SetStyle(TBrushStyle::bsClear);
    const std::int32_t left = x - c.TextWidth(text) / 2;
    const std::int32_t top = y - c.TextHeight(text) / 2;
    c.Font.Color = OutlineColour;
    for (const auto& [dx, dy] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
        c.TextOut(left + dx, top + dy, text);
    c.Font.Color = TextColour;
    c.TextOut(left, top, text);
    std::size_t painted = 0, mismatched = 0;
    for (std::int32_t row = 0; row < reference.Height(); ++row)
        for (std::int32_t col = 0; col < reference.Width(); ++col)
            if (reference.Pixel(col, row) != clWhite) {
                ++painted;
                mismatched += actual.Pixel(col, row) != reference.Pixel(col, row);
            }
    EXPECT_GT(painted, 0u) << text;
    EXPECT_EQ(mismatched, 0u) << text << " centred on " << x << "," << y;
}

std::int32_t LabelHeight(const std::string& text)
{
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas().Font = LabelFont();
    return b.Canvas().TextHeight(text);
}

void Draw(TMapping& m, TCanvas& c, std::int32_t lonStep, std::int32_t latStep, bool noLabels = false,
          std::uint8_t specials = NoSpecials, std::int32_t offsetX = 0, std::int32_t offsetY = 0)
{
    m.DrawGraticuleOnCanvas(&c, lonStep, latStep, TextColour, LineColour, offsetX, offsetY, noLabels, specials,
                            OutlineColour);
}

// Nothing to draw: the bitmap and the canvas stay as they were.
TEST(Graticule, ZeroStepsOrNoCanvasDrawNothing)
{
    const struct {
        std::int32_t lonStep, latStep;
    } cases[] = {{0, 30}, {30, 0}, {0, 0}};
    for (const auto& c : cases) {
        TMapping m = Kind1(1000, 500);
        TBitmap b;
        SizeWhite(b, 1000, 500);
        TCanvas& canvas = b.Canvas();
        const TFont font = canvas.Font;
        Draw(m, canvas, c.lonStep, c.latStep, false, Tropics);
        EXPECT_EQ(CountColour(b, clWhite), 1000u * 500u) << c.lonStep << "/" << c.latStep;
        EXPECT_EQ(canvas.Pen.Color, clBlack);
        EXPECT_EQ(canvas.Brush.Style(), TBrushStyle::bsSolid);
        EXPECT_EQ(canvas.Font, font);
    }
    TMapping m = Kind1(1000, 500);
    m.DrawGraticuleOnCanvas(nullptr, 30, 30, TextColour, LineColour, 0, 0, false, Tropics, OutlineColour);
}

TEST(Graticule, BitmapFormWithKind0LeavesTheBitmapUnmarked)
{
    TMapping m;
    TBitmap b;
    SizeWhite(b, 1000, 500);
    const unsigned before = b.ModifiedCount();
    m.DrawGraticule(&b, 30, 15, TextColour, LineColour, 0, 0, false, Tropics, OutlineColour);
    EXPECT_EQ(b.ModifiedCount(), before);
    EXPECT_EQ(CountColour(b, clWhite), 1000u * 500u);
    m.DrawGraticule(nullptr, 30, 15, TextColour, LineColour, 0, 0, false, Tropics, OutlineColour);
}

// The viewer's raster: -180 and 180 lie outside -179..179, so the meridians
// run from -150 to 150, each from the label strip at the bottom up to 89N
// (row 24, the end pixel not drawn), labelled below their lines.
TEST(Graticule, Kind1MeridiansAreStraightAndLabelledAtTheBottom)
{
    TMapping m = Kind1(8640, 4320);
    const std::string west30 = "30" + DegreeSign + "W";
    const std::int32_t th = LabelHeight(west30);

    TBitmap lines;
    SizeWhite(lines, 8640, 4320);
    m.DrawGraticule(&lines, 30, 30, TextColour, LineColour, 0, 0, true, NoSpecials, OutlineColour);
    for (std::int32_t lon = -150; lon <= 150; lon += 30) {
        const std::int32_t x = 24 * (lon + 180);
        EXPECT_EQ(lines.Pixel(x, 24), clWhite) << lon;
        for (const std::int32_t row : {25, 1000, 3000, 4320 - th})
            EXPECT_EQ(lines.Pixel(x, row), LineColour) << lon << " row " << row;
        EXPECT_EQ(lines.Pixel(x, 4320 - th + 1), clWhite) << lon;
    }
    for (const std::int32_t x : {0, 8639, 24 * 15})
        EXPECT_EQ(lines.Pixel(x, 1000), clWhite) << x;
    // Parallels leave room for their labels at the left edge.
    const std::string north60 = "60" + DegreeSign + "N";
    lines.Canvas().Font = LabelFont();
    const std::int32_t tw = lines.Canvas().TextWidth(north60);
    EXPECT_EQ(lines.Pixel(tw + 3, 720), clWhite);
    EXPECT_EQ(lines.Pixel(tw + 4, 720), LineColour);
    EXPECT_EQ(lines.Pixel(8640 - 3, 720), LineColour);
    EXPECT_EQ(lines.Pixel(8640 - 2, 720), clWhite);

    TBitmap labelled;
    SizeWhite(labelled, 8640, 4320);
    m.DrawGraticule(&labelled, 30, 30, TextColour, LineColour, 0, 0, false, NoSpecials, OutlineColour);
    const std::int32_t labelY = 4320 - (3 * th) / 4;
    ExpectLabel(labelled, west30, 24 * 150, labelY);
    ExpectLabel(labelled, "0" + DegreeSign, 24 * 180, labelY);
    ExpectLabel(labelled, "150" + DegreeSign + "E", 24 * 330, labelY);
    ExpectLabel(labelled, north60, tw / 2 + 2, 720);
    ExpectLabel(labelled, "60" + DegreeSign + "S", tw / 2 + 2, 3600);
}

// The fixed-scale azimuthal view draws every 30 degrees of longitude and 15
// of latitude whatever it is asked, from -180 on, so the date line is drawn
// and labelled.
TEST(Graticule, Kind3ImposesItsStepsAndDrawsTheDateLine)
{
    // Near the pole, so that the date line shows (about 13 pixels a degree).
    TMapping m = MappingFor({pkAzimuthalEquidistant, 0, 85, 0, 0, 0, 0, 0, ""});
    TBitmap b;
    SizeWhite(b, 1000, 500);
    TRecordingCanvas canvas(b);
    Draw(m, canvas, 10, 10);
    std::set<std::pair<std::int32_t, std::int32_t>> drawn;
    for (const auto& line : canvas.Lines)
        for (const TPoint& p : line.points)
            drawn.insert({p.X, p.Y});
    // Every point asked about lies on the raster, so it is drawn unclamped.
    const auto sampled = [&](float lon, float lat) {
        std::int32_t x = 0, y = 0;
        EXPECT_TRUE(m.GeoToPixel(lon, lat, x, y)) << lon << "," << lat;
        EXPECT_TRUE(x >= 0 && x < 1000 && y >= 0 && y < 500) << lon << "," << lat;
        return drawn.count({x, y}) > 0;
    };
    // 85N and 7E lie on no line of a 30/15 grid, nor of a 10-degree one.
    for (std::int32_t lon = -180; lon < 180; lon += 10)
        EXPECT_EQ(sampled(float(lon), 85), lon % 30 == 0) << "meridian " << lon;
    for (const std::int32_t lat : {70, 75, 80})
        EXPECT_EQ(sampled(7, float(lat)), lat % 15 == 0) << "parallel " << lat;
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(m.GeoToPixel(180, 85, x, y));
    ExpectLabel(b, "180" + DegreeSign, x, y);
}

// Each kind's sheet view: lines in every case, labels only when asked for.
TEST(Graticule, NoLabelsDrawsLinesOnly)
{
    for (const TView& v : Views) {
        if (v.kind == pkUnknown)
            continue;
        for (const bool noLabels : {false, true}) {
            TMapping m = MappingFor(v);
            TBitmap b;
            SizeWhite(b, 1000, 500);
            Draw(m, b.Canvas(), 30, 15, noLabels);
            EXPECT_GT(CountColour(b, LineColour), 0u) << int(v.kind);
            EXPECT_EQ(CountColour(b, TextColour) > 0, !noLabels) << int(v.kind);
            EXPECT_EQ(CountColour(b, OutlineColour) > 0, !noLabels) << int(v.kind);
        }
    }
}

// The tropics alone are dotted, and the caller's pen style comes back.
TEST(Graticule, SpecialParallelsAreDottedAndThePenStyleRestored)
{
    for (const TPenStyle before : {TPenStyle::psSolid, TPenStyle::psDot}) {
        TMapping m = Kind1(1000, 500);
        TBitmap b;
        SizeWhite(b, 1000, 500);
        b.Canvas().Pen.Style = before;
        // One meridian (0) and one parallel (the equator).
        Draw(m, b.Canvas(), 200, 100, true, Tropics);
        EXPECT_EQ(b.Canvas().Pen.Style, before);
        const auto lineInRow = [&](float lat) {
            std::int32_t x = 0, y = 0;
            m.GeoToPixel(-179, lat, x, y);
            std::int32_t n = 0;
            for (std::int32_t col = 0; col < 1000; ++col)
                n += col != 500 && b.Pixel(col, y) == LineColour;
            return n;
        };
        for (const float tropic : {23.43917f, -23.43917f}) {
            EXPECT_GT(lineInRow(tropic), 300) << tropic;
            EXPECT_LT(lineInRow(tropic), 700) << tropic;
        }
        for (const float circle : {66.56083f, -66.56083f})
            EXPECT_EQ(lineInRow(circle), 0) << circle;
    }

    // A sampled kind: exactly the two tropics come as dotted polylines.
    TMapping m = MappingFor(Views[pkVanDerGrinten]);
    TBitmap b;
    SizeWhite(b, 1000, 500);
    TRecordingCanvas canvas(b);
    Draw(m, canvas, 30, 15, false, Tropics);
    std::vector<const TRecordingCanvas::TRecorded*> dotted;
    for (const auto& line : canvas.Lines)
        if (line.style == TPenStyle::psDot)
            dotted.push_back(&line);
    ASSERT_EQ(dotted.size(), 2u);
    const float tropics[] = {23.43917f, -23.43917f};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(dotted[i]->points.size(), 359u); // 179 down to -179
        std::int32_t x = 0, y = 0;
        ASSERT_TRUE(m.GeoToPixel(179, tropics[i], x, y));
        EXPECT_EQ(dotted[i]->points.front(), (TPoint{x, y}));
        ASSERT_TRUE(m.GeoToPixel(-179, tropics[i], x, y));
        EXPECT_EQ(dotted[i]->points.back(), (TPoint{x, y}));
    }
    EXPECT_EQ(canvas.Pen.Style, TPenStyle::psSolid);
}

// The font is the caller's again; the clear brush and the line colour stay.
TEST(Graticule, CanvasStateAfterwards)
{
    TMapping m = MappingFor(Views[pkOrthographic]);
    TBitmap b;
    SizeWhite(b, 1000, 500);
    TCanvas& c = b.Canvas();
    c.Font.Name = "DejaVu Serif";
    c.Font.Size = 12;
    c.Font.Color = RGBColour(1, 2, 3);
    const TFont before = c.Font;
    Draw(m, c, 30, 15, false, Tropics);
    EXPECT_EQ(c.Font, before);
    EXPECT_EQ(c.Brush.Style(), TBrushStyle::bsClear);
    EXPECT_EQ(c.Pen.Color, LineColour);
}

// The offsets move lines and labels alike, in every kind.
TEST(Graticule, OffsetsMoveEverything)
{
    constexpr std::int32_t dx = 17, dy = 9;
    for (const TView& v : Views) {
        TMapping m = MappingFor(v);
        TBitmap plain, moved;
        SizeWhite(plain, 1000, 500);
        SizeWhite(moved, 1000, 500);
        Draw(m, plain.Canvas(), 30, 15, false, Tropics);
        Draw(m, moved.Canvas(), 30, 15, false, Tropics, dx, dy);
        std::size_t differing = 0;
        for (std::int32_t y = 0; y + dy < 500; ++y)
            for (std::int32_t x = 0; x + dx < 1000; ++x)
                differing += plain.Pixel(x, y) != moved.Pixel(x + dx, y + dy);
        EXPECT_EQ(differing, 0u) << int(v.kind);
    }
}

// Sampled lines keep to a margin of 100 pixels around the raster, and a
// point the projection refuses ends the line, so that no segment jumps
// across the raster. (Where the view's far meridian cuts a parallel, the
// two ends are both pulled onto the margin and the join stays outside the
// raster or on the parallel's own row.)
TEST(Graticule, SampledLinesStayNearTheRasterAndDoNotJump)
{
    for (const TView& v : Views) {
        TMapping m = MappingFor(v);
        TBitmap b;
        SizeWhite(b, 1000, 500);
        TRecordingCanvas canvas(b);
        Draw(m, canvas, 30, 15, true, 0x1F);
        const auto onMargin = [](TPoint p) { return p.X <= -100 || p.X >= 1100 || p.Y <= -100 || p.Y >= 1100; };
        std::int32_t longest = 0;
        for (const auto& line : canvas.Lines) {
            EXPECT_GE(line.points.size(), 2u);
            for (std::size_t i = 0; i < line.points.size(); ++i) {
                const TPoint p = line.points[i];
                EXPECT_TRUE(p.X >= -100 && p.X <= 1100 && p.Y >= -100 && p.Y <= 1100)
                    << int(v.kind) << ": " << p.X << "," << p.Y;
                const TPoint q = i > 0 ? line.points[i - 1] : p;
                if (!onMargin(p) || !onMargin(q)) {
                    longest = std::max(longest, std::max(std::abs(p.X - q.X), std::abs(p.Y - q.Y)));
                }
            }
        }
        EXPECT_LT(longest, 200) << int(v.kind);
    }
}

// A zoomed view across the date line draws the meridians beyond it too, and
// the zoomed Mercator view turns a 15-degree request into 5 degrees.
TEST(Graticule, ZoomedViewsDrawWhatTheyShow)
{
    const struct {
        TView view;
        std::int32_t step;
        std::vector<float> drawn, notDrawn;
    } cases[] = {
        {{pkCylEquidistantZoomed, 170, 0, 60, 30, 0, 0, 0, ""}, 5, {145, 170, 180, -170, -165}, {147, -172}},
        {{pkMercatorZoomed, 10, 50, 60, 30, 0, 0, 0, ""}, 15, {-5, 0, 5, 10, 35}, {-2, 12}},
    };
    for (const auto& c : cases) {
        TMapping m = MappingFor(c.view);
        TBitmap b;
        SizeWhite(b, 1000, 500);
        Draw(m, b.Canvas(), c.step, c.step, true);
        const auto meridianAt = [&](float lon) {
            std::int32_t x = 0, y = 0;
            m.GeoToPixel(lon, c.view.centreLat, x, y);
            return b.Pixel(x, 100) == LineColour && b.Pixel(x, 400) == LineColour;
        };
        for (const float lon : c.drawn)
            EXPECT_TRUE(meridianAt(lon)) << int(c.view.kind) << " " << lon;
        for (const float lon : c.notDrawn)
            EXPECT_FALSE(meridianAt(lon)) << int(c.view.kind) << " " << lon;
    }
}

// Where a sheet's 1000 x 500 pixels show a point, by the projection's own
// textbook formula written here apart from the engine: the global
// equirectangular layout, the full Mercator layout (the whole width for 360
// degrees, the equator on the middle row) and the orthographic view about
// 10 E, 45 N whose 120 degrees of latitude fill the height.
struct TSheetPixel {
    double x, y;
};
using TFormula = TSheetPixel (*)(double lon, double lat);

constexpr double SheetWidth = 1000, SheetHeight = 500;
constexpr double Radians = 3.14159265358979323846 / 180;

TSheetPixel Equirectangular(double lon, double lat)
{
    return {(lon + 180) / 360 * SheetWidth, (90 - lat) / 180 * SheetHeight};
}

TSheetPixel MercatorFull(double lon, double lat)
{
    const double northing = std::log(std::tan(45 * Radians + lat * Radians / 2)); // radians of the equator
    return {(lon + 180) / 360 * SheetWidth, SheetHeight / 2 - SheetWidth / (2 * 3.14159265358979323846) * northing};
}

TSheetPixel Orthographic(double lon, double lat)
{
    const double phi0 = 45 * Radians, phi = lat * Radians, dl = (lon - 10) * Radians;
    // The lower and upper edges, 60 degrees either side of the centre on its
    // meridian, lie sin 60 either side of it: the height spans 2 sin 60.
    const double scale = SheetHeight / (2 * std::sin(60 * Radians)); // pixels per sphere radius
    const double east = std::cos(phi) * std::sin(dl);
    const double north = std::cos(phi0) * std::sin(phi) - std::sin(phi0) * std::cos(phi) * std::cos(dl);
    return {SheetWidth / 2 + scale * east, SheetHeight / 2 - scale * north};
}

// A line pixel within `radius` of where the formula puts the point.
bool LineNear(const TBitmap& b, TSheetPixel p, int radius)
{
    const auto cx = std::int32_t(std::lround(p.x)), cy = std::int32_t(std::lround(p.y));
    for (std::int32_t y = cy - radius; y <= cy + radius; ++y)
        for (std::int32_t x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height() && b.Pixel(x, y) == LineColour)
                return true;
    return false;
}

struct TSheetCheck {
    std::uint8_t kind;
    TFormula formula;
    // Points on the 30-degree meridians or the 15-degree parallels, away from
    // their crossings, the labels and the special parallels ...
    std::vector<std::pair<double, double>> onLines;
    // ... and points in the middle of a graticule cell.
    std::vector<std::pair<double, double>> inCells;
};

const TSheetCheck SheetChecks[] = {
    {pkCylEquidistantFull, Equirectangular,
     {{30, 20}, {30, 40}, {-90, -40}, {150, 55}, {10, 45}, {50, 45}, {-100, -30}, {-160, 60}},
     {{15, 7.5}, {45, 37.5}, {-105, 52.5}, {-45, -37.5}, {165, -52.5}}},
    {pkMercatorFull, MercatorFull,
     {{30, 20}, {30, 40}, {-90, -40}, {10, 45}, {50, 45}, {-100, -30}, {-160, 60}},
     {{15, 7.5}, {45, 37.5}, {-105, 52.5}, {-45, -37.5}}},
    {pkOrthographic, Orthographic,
     {{30, 50}, {30, 35}, {-30, 55}, {15, 60}, {-15, 60}, {25, 30}},
     {{15, 52.5}, {-15, 37.5}, {45, 37.5}, {25, 52.5}}},
};

// Coasts, then the 30/15 degree graticule with the tropics and polar circles
// dotted, as each sheet shows them.
void DrawSheet(const TView&, TCartogList& coasts, TMapping& m, TBitmap& b)
{
    SizeWhite(b, 1000, 500);
    coasts.Mapping = &m;
    b.Canvas().Pen.Color = CoastColour;
    coasts.Draw(b, 0, 0);
    m.DrawGraticule(&b, 30, 15, TextColour, LineColour, 0, 0, false, 0x1F, OutlineColour);
}

// One picture per kind, for a person to check that each looks like its
// projection: shipped coastlines in grey, a 30/15 degree graticule, the
// tropics and polar circles dotted.
TEST(Graticule, SheetPerKind)
{
    TCartogList coasts;
    coasts.LoadFromFile(QUORIN_SOURCE_DIR "/data/Countries.dat");
    ASSERT_GT(coasts.Count(), 0);
    for (const TView& v : Views) {
        TMapping m = MappingFor(v);
        TBitmap b;
        DrawSheet(v, coasts, m, b);
        char name[32];
        std::snprintf(name, sizeof name, "graticule-kind-%02d.png", int(v.kind));
        EXPECT_TRUE(SaveBitmapPng(b, TestOutputPath(name))) << name;
    }
}

// The sheets of three kinds hold their lines where the formulas above put
// them, and nothing of the graticule's colour inside its cells.
TEST(Graticule, SheetsMatchIndependentlyProjectedPoints)
{
    TCartogList coasts;
    coasts.LoadFromFile(QUORIN_SOURCE_DIR "/data/Countries.dat");
    ASSERT_GT(coasts.Count(), 0);
    for (const TSheetCheck& c : SheetChecks) {
        const TView& v = Views[c.kind];
        ASSERT_EQ(v.kind, c.kind);
        TMapping m = MappingFor(v);
        TBitmap b;
        DrawSheet(v, coasts, m, b);
        for (const auto& [lon, lat] : c.onLines) {
            const TSheetPixel p = c.formula(lon, lat);
            EXPECT_TRUE(LineNear(b, p, 1)) << ProjectionNames[c.kind] << ": no line at " << lon << "," << lat
                                           << " (pixel " << p.x << "," << p.y << ")";
        }
        for (const auto& [lon, lat] : c.inCells) {
            const TSheetPixel p = c.formula(lon, lat);
            EXPECT_FALSE(LineNear(b, p, 4)) << ProjectionNames[c.kind] << ": a line in the cell at " << lon << ","
                                            << lat << " (pixel " << p.x << "," << p.y << ")";
        }
    }
}

} // namespace
