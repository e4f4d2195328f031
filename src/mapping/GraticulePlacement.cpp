// SPDX-License-Identifier: GPL-3.0-or-later
// Where the graticule's labels go: each line's label where the line leaves
// the view, pushed inside it, on the first of the line's places that keeps
// clear of every label already placed. All lines get their first choice
// before any line gets its second, so that no line takes another's only
// place.
#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "GraticuleView.h"
#include "Rounding.h"
#include "ZelMapping.h"

namespace quorin::graticule {
namespace {

enum class TSide { Left, Right, Top, Bottom, Inside };

struct TCandidate {
    double X, Y;          // where the line leaves the view, or its own point inside it
    double Lon, Lat;
    TSide Side;
    double DirX = 0, DirY = 0; // for a line ending inside the view: the way it was going
    bool Middle = false;   // not an end: the line's crossing with the view's middle line
    // Which way the line runs through the place (at an edge: into the view),
    // and at a crossing with the middle line, which way that line runs: the
    // label goes where neither would strike it through.
    double LineX = 0, LineY = 0;
    double OtherX = 0, OtherY = 0;
};

struct TSize {
    std::int32_t W, H;
};

// Room between a label and the edge of the view, and between two labels,
// beyond the halo.
std::int32_t Gap(std::int32_t scale) { return 2 * scale; }

// Degrees along a line to find which way it runs at a crossing: short enough
// that a line curving on the view is nearly straight over it.
constexpr double StepAlong = 0.5;

bool Inside(const TViewProjection& v, double X, double Y)
{
    return X > 0 && Y > 0 && X < v.Width() && Y < v.Height();
}

// Where the segment from an inside point a to an outside point b crosses the
// view's edge.
TCandidate Crossing(const TViewProjection& v, const TTracedPoint& a, const TTracedPoint& b)
{
    double t = 1;
    TSide side = TSide::Inside;
    const auto clip = [&](double from, double to, double edge, TSide s) {
        if ((to < edge) == (from < edge) || to == from)
            return;
        const double u = (edge - from) / (to - from);
        if (u >= 0 && u < t) {
            t = u;
            side = s;
        }
    };
    clip(a.X, b.X, 0, TSide::Left);
    clip(a.X, b.X, v.Width(), TSide::Right);
    clip(a.Y, b.Y, 0, TSide::Top);
    clip(a.Y, b.Y, v.Height(), TSide::Bottom);
    // A point on the edge itself crosses no edge: it is on the one it
    // touches.
    if (side == TSide::Inside) {
        if (b.X <= 0)
            side = TSide::Left;
        else if (b.X >= v.Width())
            side = TSide::Right;
        else if (b.Y <= 0)
            side = TSide::Top;
        else if (b.Y >= v.Height())
            side = TSide::Bottom;
    }
    TCandidate c{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Lon + t * (b.Lon - a.Lon),
                 a.Lat + t * (b.Lat - a.Lat), side};
    c.LineX = a.X - b.X;
    c.LineY = a.Y - b.Y;
    return c;
}

TCandidate EndInside(const TTracedPoint& end, const TTracedPoint& before)
{
    const double dx = end.X - before.X, dy = end.Y - before.Y, length = std::hypot(dx, dy);
    TCandidate c{end.X, end.Y, end.Lon, end.Lat, TSide::Inside};
    if (length > 0) {
        c.DirX = dx / length;
        c.DirY = dy / length;
    }
    return c;
}

// Every place where the line leaves the view.
std::vector<TCandidate> Ends(const TViewProjection& v, const TTracedLine& line)
{
    std::vector<TCandidate> ends;
    for (const auto& piece : line.Pieces) {
        const bool closed = std::hypot(piece.front().X - piece.back().X, piece.front().Y - piece.back().Y) < 0.5;
        if (!closed && Inside(v, piece.front().X, piece.front().Y))
            ends.push_back(EndInside(piece.front(), piece[1]));
        for (std::size_t i = 1; i < piece.size(); ++i) {
            const bool a = Inside(v, piece[i - 1].X, piece[i - 1].Y), b = Inside(v, piece[i].X, piece[i].Y);
            if (a && !b)
                ends.push_back(Crossing(v, piece[i - 1], piece[i]));
            else if (!a && b)
                ends.push_back(Crossing(v, piece[i], piece[i - 1]));
        }
        if (!closed && Inside(v, piece.back().X, piece.back().Y))
            ends.push_back(EndInside(piece.back(), piece[piece.size() - 2]));
    }
    return ends;
}

// The line's crossing with the view's middle line: a meridian's with the
// parallel through the centre (the equator for a centre near it), a
// parallel's with the meridian nearest the centre.
bool MiddleOf(const TViewProjection& v, const TTracedLine& line, std::int32_t step, TCandidate& c)
{
    const TMapping& m = v.Mapping();
    double lon = line.Value, lat = line.Value;
    if (line.Meridian)
        lat = std::fabs(m.FCentreLat) >= 10 ? m.FCentreLat : 0;
    else
        lon = std::round(m.FCentreLon / step) * step;
    double X = 0, Y = 0;
    if (!v.Project(lon, lat, X, Y) || !Inside(v, X, Y))
        return false;
    c = {X, Y, lon, lat, TSide::Inside};
    c.Middle = true;
    // The lines' ways through the crossing, from a point a little along
    // each: south along the meridian, east along the parallel.
    const double south[2] = {lon, lat - StepAlong}, east[2] = {lon + StepAlong, lat};
    const double* along = line.Meridian ? south : east;
    const double* across = line.Meridian ? east : south;
    double aX = 0, aY = 0, bX = 0, bY = 0;
    if (v.Project(along[0], along[1], aX, aY)) {
        c.LineX = aX - X;
        c.LineY = aY - Y;
    }
    if (v.Project(across[0], across[1], bX, bY)) {
        c.OtherX = bX - X;
        c.OtherY = bY - Y;
    }
    return true;
}

// Whether the straight line through (x, y) running (dx, dy) passes through
// the box: its corners are not all on one side of it. No way known, no line.
bool StrikesThrough(double x, double y, double dx, double dy, double left, double top, double width, double height)
{
    if (dx == 0 && dy == 0)
        return false;
    int sides = 0;
    for (const double cx : {left, left + width})
        for (const double cy : {top, top + height}) {
            const double cross = dx * (cy - y) - dy * (cx - x);
            sides |= cross > 0 ? 1 : cross < 0 ? 2 : 3;
        }
    return sides == 3;
}

// The label's box for a place, inside the view; false where it cannot fit.
bool BoxFor(const TViewProjection& v, const TTracedLine& line, const TCandidate& c, TSize size, std::int32_t scale,
            TRect& box)
{
    const std::int32_t gap = Gap(scale) + scale;
    double left = c.X - size.W / 2.0, top = c.Y - size.H / 2.0;
    // At an edge, the label stands beside the line's crossing rather than
    // on it, so that the line does not strike through it: a line leaving by
    // the left or right edge has its label above it, one leaving by the top
    // or bottom its label east of it.
    // On the side the line leaves as it comes into the view: above a line
    // that runs down from the left or right edge, west of one that runs east
    // from the top or bottom edge.
    switch (c.Side) {
    case TSide::Left:
    case TSide::Right:
        left = c.Side == TSide::Left ? gap : v.Width() - gap - size.W;
        top = c.LineY * c.LineX * (c.Side == TSide::Left ? 1 : -1) >= 0 ? c.Y - size.H - gap : c.Y + gap;
        break;
    case TSide::Top:
    case TSide::Bottom:
        top = c.Side == TSide::Top ? gap : v.Height() - gap - size.H;
        left = c.LineX * c.LineY * (c.Side == TSide::Top ? 1 : -1) >= 0 ? c.X - size.W - gap : c.X + gap;
        break;
    case TSide::Inside:
        if (c.Middle) {
            // In a corner of the crossing clear of both lines through it (the
            // equator would strike a label centred on it through): a
            // meridian's label first below and east, a parallel's above and
            // west, so that two labels of one crossing take opposite corners.
            const int order[2][4][2] = {{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
            bool found = false;
            for (const auto& [east, south] : order[line.Meridian ? 0 : 1]) {
                const double l = east > 0 ? c.X + gap : c.X - size.W - gap;
                const double t = south > 0 ? c.Y + gap : c.Y - size.H - gap;
                if (!StrikesThrough(c.X, c.Y, c.LineX, c.LineY, l, t, size.W, size.H) &&
                    !StrikesThrough(c.X, c.Y, c.OtherX, c.OtherY, l, t, size.W, size.H)) {
                    left = l;
                    top = t;
                    found = true;
                    break;
                }
            }
            if (!found)
                return false;
        } else {
            // Just beyond the line's end, in the way it was going.
            const double reach = 0.5 * (std::fabs(c.DirX) * size.W + std::fabs(c.DirY) * size.H) + gap;
            left += c.DirX * reach;
            top += c.DirY * reach;
        }
        break;
    }
    if (size.W + 2 * gap > v.Width() || size.H + 2 * gap > v.Height())
        return false;
    left = std::clamp(left, double(gap), double(v.Width() - gap - size.W));
    top = std::clamp(top, double(gap), double(v.Height() - gap - size.H));
    box.Left = std::int32_t(std::lround(left));
    box.Top = std::int32_t(std::lround(top));
    box.Right = box.Left + size.W;
    box.Bottom = box.Top + size.H;
    return true;
}

bool Overlap(const TRect& a, const TRect& b, std::int32_t room)
{
    return a.Left < b.Right + room && b.Left < a.Right + room && a.Top < b.Bottom + room && b.Top < a.Bottom + room;
}

// The line's places, best first: a meridian's end towards the equator side
// of the view (its southern end on a northern view), a parallel's western
// end, then the others, then the middle line. Ends at a pole where all
// meridians meet are no place for any one of them.
std::vector<TCandidate> PlacesFor(const TViewProjection& v, const TTracedLine& line, std::int32_t step,
                                  const bool (&pointPole)[2])
{
    std::vector<TCandidate> places;
    for (const TCandidate& c : Ends(v, line))
        if (!(line.Meridian && std::fabs(c.Lat) > 89.5 && pointPole[c.Lat > 0 ? 0 : 1]))
            places.push_back(c);
    const bool southern = v.Mapping().FCentreLat < 0;
    std::stable_sort(places.begin(), places.end(), [&](const TCandidate& a, const TCandidate& b) {
        if (line.Meridian)
            return southern ? a.Lat > b.Lat : a.Lat < b.Lat;
        return a.X < b.X;
    });
    TCandidate middle{};
    if (MiddleOf(v, line, step, middle))
        places.push_back(middle);
    return places;
}

} // namespace

std::vector<TPlacedLabel> PlaceLabels(const TViewProjection& v, const std::vector<TTracedLine>& lines,
                                      std::int32_t step, std::int32_t scale, TCanvas& canvas,
                                      const std::vector<TRect>& keepClear)
{
    const bool pointPole[2] = {v.PoleIsAPoint(true), v.PoleIsAPoint(false)};
    struct TPending {
        const TTracedLine* Line;
        std::vector<TCandidate> Places;
        TSize Size;
        bool Placed = false;
    };
    std::vector<TPending> pending;
    for (const TTracedLine& line : lines)
        if (!line.Text.empty() && !line.Pieces.empty())
            pending.push_back({&line, PlacesFor(v, line, step, pointPole),
                               {canvas.TextWidth(line.Text), canvas.TextHeight(line.Text)}});

    std::vector<TPlacedLabel> placed;
    const std::int32_t room = 2 * scale + Gap(scale);
    for (std::size_t round = 0;; ++round) {
        bool more = false;
        for (TPending& p : pending) {
            if (p.Placed || round >= p.Places.size())
                continue;
            more = true;
            TRect box;
            if (!BoxFor(v, *p.Line, p.Places[round], p.Size, scale, box))
                continue;
            const bool clear =
                std::none_of(placed.begin(), placed.end(),
                             [&](const TPlacedLabel& other) { return Overlap(box, other.Box, room); }) &&
                std::none_of(keepClear.begin(), keepClear.end(),
                             [&](const TRect& covered) { return Overlap(box, covered, room); });
            if (clear) {
                placed.push_back({p.Line->Text, box});
                p.Placed = true;
            }
        }
        if (!more)
            break;
    }
    return placed;
}

} // namespace quorin::graticule
