// SPDX-License-Identifier: GPL-3.0-or-later
// A graticule line traced densely over the globe and through the view: each
// run of points the view shows becomes one piece, carried right up to where
// the view stops showing the line, and broken where the line jumps (a wrap
// of longitude or a branch cut of the projection).
#include <algorithm>
#include <cmath>

#include "GraticuleView.h"

namespace quorin::graticule {
namespace {

// Half a degree keeps every piece far within a pixel of the true curve on
// any view a screen holds (a parallel of 500 pixels' radius strays from its
// chord by a hundredth of a pixel); the transforms are the cost, so no finer.
// Finer steps are taken where consecutive points lie far apart.
constexpr double SampleStep = 0.5;
// Halvings that find where the view stops showing a line: 0.5 / 2^16
// degrees, well within a pixel on any view.
constexpr int EdgeHalvings = 16;
// Halvings that tell a fast but unbroken stretch from a jump.
constexpr int JoinHalvings = 8;

class TTracer {
public:
    TTracer(const TViewProjection& view, const TLineParameter& line)
        : FView(view), FLine(line),
          FJump(std::max(32.0, std::max(view.Width(), view.Height()) / 8.0))
    {
    }

    bool At(double t, TTracedPoint& p) const
    {
        p.Lon = FLine.Meridian ? FLine.Value : t;
        p.Lat = FLine.Meridian ? t : FLine.Value;
        return FView.Project(p.Lon, p.Lat, p.X, p.Y);
    }

    // The last point shown between `shown` (whose point is) and `hidden`.
    TTracedPoint Edge(double shown, double hidden, TTracedPoint last) const
    {
        for (int i = 0; i < EdgeHalvings; ++i) {
            const double middle = 0.5 * (shown + hidden);
            TTracedPoint p;
            if (At(middle, p)) {
                shown = middle;
                last = p;
            } else {
                hidden = middle;
            }
        }
        return last;
    }

    // The points between a and b that keep the line within FJump of itself;
    // false where it will not, however fine the steps: a jump.
    bool Join(double ta, const TTracedPoint& a, double tb, const TTracedPoint& b, int depth,
              std::vector<TTracedPoint>& between) const
    {
        if (std::hypot(b.X - a.X, b.Y - a.Y) <= FJump || BesideTheView(a, b))
            return true;
        if (depth == 0)
            return false;
        const double tm = 0.5 * (ta + tb);
        TTracedPoint m;
        if (!At(tm, m))
            return false;
        if (!Join(ta, a, tm, m, depth - 1, between))
            return false;
        between.push_back(m);
        return Join(tm, m, tb, b, depth - 1, between);
    }

private:
    // Both points off the same side of the view: whatever the line does in
    // between cannot show, and it is not worth finding out.
    bool BesideTheView(const TTracedPoint& a, const TTracedPoint& b) const
    {
        const double w = FView.Width(), h = FView.Height();
        return (a.X < -FJump && b.X < -FJump) || (a.Y < -FJump && b.Y < -FJump) ||
               (a.X > w + FJump && b.X > w + FJump) || (a.Y > h + FJump && b.Y > h + FJump);
    }

    const TViewProjection& FView;
    const TLineParameter& FLine;
    double FJump;
};

} // namespace

std::vector<std::vector<TTracedPoint>> TraceLine(const TViewProjection& view, const TLineParameter& line)
{
    const TTracer tracer(view, line);
    std::vector<std::vector<TTracedPoint>> pieces;
    std::vector<TTracedPoint> piece;
    const auto endPiece = [&] {
        if (piece.size() >= 2)
            pieces.push_back(std::move(piece));
        piece.clear();
    };

    const int steps = std::max(1, int(std::ceil((line.To - line.From) / SampleStep)));
    bool wasShown = false;
    double lastT = line.From;
    TTracedPoint last;
    for (int i = 0; i <= steps; ++i) {
        const double t = line.From + (line.To - line.From) * i / steps;
        TTracedPoint p;
        const bool shown = tracer.At(t, p);
        // A sample on the very edge is its own edge point: it is kept once.
        const auto add = [&](const TTracedPoint& q) {
            if (piece.empty() || piece.back().X != q.X || piece.back().Y != q.Y)
                piece.push_back(q);
        };
        if (i > 0 && shown != wasShown) {
            if (wasShown) {
                add(tracer.Edge(lastT, t, last));
                endPiece();
            } else {
                add(tracer.Edge(t, lastT, p));
            }
        }
        if (shown) {
            std::vector<TTracedPoint> between;
            if (!piece.empty() && !tracer.Join(lastT, piece.back(), t, p, JoinHalvings, between))
                endPiece();
            else
                piece.insert(piece.end(), between.begin(), between.end());
            add(p);
        }
        wasShown = shown;
        lastT = t;
        last = p;
    }
    endPiece();

    // A whole parallel starts and ends on one point of the globe: a piece
    // through that point is one piece.
    const bool wholeTurn = !line.Meridian && line.To - line.From >= 360;
    if (wholeTurn && pieces.size() >= 2) {
        std::vector<TTracedPoint>& first = pieces.front();
        std::vector<TTracedPoint>& final = pieces.back();
        const TTracedPoint &a = final.back(), &b = first.front();
        const bool fromStart = b.Lon == line.From, toEnd = a.Lon == line.To;
        if (fromStart && toEnd && std::hypot(a.X - b.X, a.Y - b.Y) <= 1) {
            final.insert(final.end(), first.begin() + 1, first.end());
            pieces.erase(pieces.begin());
        }
    }
    return pieces;
}

} // namespace quorin::graticule
