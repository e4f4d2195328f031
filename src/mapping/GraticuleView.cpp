// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule of a view: which lines there are, and drawing them and their
// labels onto the view.
#include "GraticuleView.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "GraticuleDrawer.h"
#include "ZelMapping.h"

namespace quorin {
namespace graticule {
namespace {

// Polar circles, tropics and equator, by bit of the special parallels.
constexpr float SpecialLatitudes[5] = {66.56083f, 23.43917f, 0.0f, -23.43917f, -66.56083f};

// Points far off the view are drawn where they are; the canvas clips, and
// this keeps them within an integer.
TPoint Pixel(const TTracedPoint& p)
{
    const auto held = [](double v) { return std::int32_t(std::lround(std::clamp(v, -1e6, 1e6))); };
    return {held(p.X), held(p.Y)};
}

// A piece that only runs along the view's edge (the date line of a whole
// world) draws nothing but the edge.
bool WithinTheView(const TViewProjection& v, const std::vector<TTracedPoint>& piece)
{
    return std::any_of(piece.begin(), piece.end(), [&](const TTracedPoint& p) {
        return p.X > 0.5 && p.Y > 0.5 && p.X < v.Width() - 0.5 && p.Y < v.Height() - 0.5;
    });
}

void Trace(const TViewProjection& v, TTracedLine& line, double from, double to)
{
    for (auto& piece : TraceLine(v, {line.Meridian, line.Value, from, to}))
        if (WithinTheView(v, piece))
            line.Pieces.push_back(std::move(piece));
}

} // namespace

void SetLabelFont(TCanvas& canvas, std::int32_t scale)
{
    canvas.Font.Name = "Small Fonts";
    canvas.Font.Size = 7 * std::max(1, scale);
}

TViewGraticule LayOutGraticule(TMapping& mapping, std::int32_t width, std::int32_t height, const TGraticuleLook& look,
                               TCanvas& canvas)
{
    TViewGraticule g;
    const std::int32_t step = look.Step;
    if (step <= 0 || width <= 0 || height <= 0)
        return g;
    const TViewProjection view(mapping, width, height);
    // Each parallel is traced once round from the far side of the centre's
    // meridian, so that its only wrap lies at its ends.
    const double around = std::round(mapping.FCentreLon);

    for (std::int32_t lon = -180 / step * step; lon < 180; lon += step) {
        TTracedLine line{true, false, double(lon), MeridianText(lon), {}};
        Trace(view, line, -90, 90);
        g.Lines.push_back(std::move(line));
    }
    for (std::int32_t lat = -90 / step * step; lat <= 90; lat += step) {
        if (std::abs(lat) == 90)
            continue;
        TTracedLine line{false, false, double(lat), ParallelText(lat), {}};
        Trace(view, line, around - 180, around + 180);
        g.Lines.push_back(std::move(line));
    }
    for (int member = 0; member < 5; ++member)
        if (look.Specials & (1u << member)) {
            TTracedLine line{false, true, SpecialLatitudes[member], {}, {}};
            Trace(view, line, around - 180, around + 180);
            g.Lines.push_back(std::move(line));
        }

    SetLabelFont(canvas, look.Scale);
    g.Labels = PlaceLabels(view, g.Lines, step, look.Scale, canvas, look.KeepClear);
    return g;
}

} // namespace graticule

namespace {

// The canvas draws one pixel wide: a wider line is the same line drawn again
// beside itself.
void DrawPiece(TCanvas& canvas, const std::vector<graticule::TTracedPoint>& piece, std::int32_t scale)
{
    std::vector<TPoint> points;
    points.reserve(piece.size());
    for (const graticule::TTracedPoint& p : piece) {
        const TPoint pixel = graticule::Pixel(p);
        if (points.empty() || !(points.back() == pixel))
            points.push_back(pixel);
    }
    if (points.size() < 2)
        return;
    // Moved across and down: as wide one way as the other, whichever way the
    // line runs.
    std::vector<TPoint> moved(points.size());
    for (std::int32_t d = 0; d < 2 * scale - 1; ++d) {
        const std::int32_t dx = d < scale ? d : 0, dy = d < scale ? 0 : d - scale + 1;
        for (std::size_t i = 0; i < points.size(); ++i)
            moved[i] = {points[i].X + dx - scale / 2, points[i].Y + dy - scale / 2};
        canvas.Polyline(moved.data(), int(moved.size()));
    }
}

// The text over a halo on its four diagonals, readable on any background.
void DrawLabel(TCanvas& canvas, const graticule::TPlacedLabel& label, const TGraticuleLook& look)
{
    const std::int32_t d = std::max(1, look.Scale);
    canvas.Font.Color = look.Outline;
    for (const auto& [dx, dy] : {std::pair{-d, -d}, {-d, d}, {d, -d}, {d, d}})
        canvas.TextOut(label.Box.Left + dx, label.Box.Top + dy, label.Text);
    canvas.Font.Color = look.Text;
    canvas.TextOut(label.Box.Left, label.Box.Top, label.Text);
}

} // namespace

void DrawGraticuleOnView(TBitmap& view, TMapping& mapping, const TGraticuleLook& look)
{
    if (view.Empty())
        return;
    TCanvas& canvas = view.Canvas();
    const TFont font = canvas.Font;
    const TPen pen = canvas.Pen;
    const TBrushStyle brush = canvas.Brush.Style();
    const std::int32_t scale = std::max(1, look.Scale);

    const graticule::TViewGraticule g = graticule::LayOutGraticule(mapping, view.Width(), view.Height(), look, canvas);
    // Clear: the gaps of the dotted lines and the text leave what is below.
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    canvas.Pen.Color = look.Line;
    for (const bool dotted : {false, true}) {
        canvas.Pen.Style = dotted ? TPenStyle::psDot : TPenStyle::psSolid;
        for (const graticule::TTracedLine& line : g.Lines)
            if (line.Dotted == dotted)
                for (const auto& piece : line.Pieces)
                    DrawPiece(canvas, piece, scale);
    }
    for (const graticule::TPlacedLabel& label : g.Labels)
        DrawLabel(canvas, label, look);

    canvas.Font = font;
    canvas.Pen = pen;
    canvas.Brush.SetStyle(brush);
    view.Modified();
}

} // namespace quorin
