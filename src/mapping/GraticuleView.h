// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The graticule as a view shows it: every line traced through the view's
// own mapping up to where the view stops showing it (the picture's edge, a
// globe's limb, the cone's cut), each labelled where it leaves the view,
// and no two labels over one another.
#include <cstdint>
#include <string>
#include <vector>

#include "Colour.h"
#include "Geometry.h"

namespace quorin {

class TBitmap;
class TCanvas;
class TMapping;

struct TGraticuleLook {
    std::int32_t Step = 30;          // degrees between lines, both ways
    std::uint8_t Specials = 0x1F;    // bit n: polar circles (0, 4), tropics (1, 3), equator (2), dotted
    TColor Line = 0;
    TColor Text = 0;
    TColor Outline = 0;
    // Pixels per pixel of a view shown at 1:1: lines this wide and labels
    // this much larger, for a picture that is shown shrunk.
    std::int32_t Scale = 1;
    // Parts of the view that something drawn later covers (a legend): no
    // label goes there, where it would be hidden.
    std::vector<TRect> KeepClear;
};

namespace graticule {

// A point of a traced line: where it lies on the view, and where on the globe.
struct TTracedPoint {
    double X = 0, Y = 0;
    double Lon = 0, Lat = 0;
};

// The pieces of one meridian or parallel that the view shows, each an
// unbroken run of points in the order traced.
struct TTracedLine {
    bool Meridian = true;
    bool Dotted = false;      // a special parallel
    double Value = 0;         // its longitude or latitude
    std::string Text;         // "30°W"; empty for a line without a label
    std::vector<std::vector<TTracedPoint>> Pieces;
};

struct TPlacedLabel {
    std::string Text;
    TRect Box;                // the text's own box, halo not included
};

struct TViewGraticule {
    std::vector<TTracedLine> Lines;
    std::vector<TPlacedLabel> Labels;
};

// Where a point lies on a view of `width` x `height` pixels through
// `mapping`, if the view shows it: the engine's forward transform, carried on
// over the near side of the globe up to the limb where the engine's own limit
// stops short of it, and refused beyond the cone's cut.
class TViewProjection {
public:
    TViewProjection(TMapping& mapping, std::int32_t width, std::int32_t height);
    bool Project(double lon, double lat, double& X, double& Y) const;
    // Project's answer for a point the engine's forward refuses, without
    // asking the engine again: for callers that asked it already.
    bool ProjectPastForward(double lon, double lat, double& X, double& Y) const;
    // Whether the pole maps onto one point of the view, where every meridian
    // meets the others.
    bool PoleIsAPoint(bool north) const;
    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    TMapping& Mapping() const { return FMapping; }

private:
    bool BeyondTheCut(double lon) const;
    bool BeyondTheLimit(double lon, double lat, double& X, double& Y) const;
    static bool Usable(double X, double Y);
    TMapping& FMapping;
    std::int32_t FWidth, FHeight;
};

// One line, traced over its parameter t from From to To: the latitude along
// the meridian Value, or the longitude along the parallel Value.
struct TLineParameter {
    bool Meridian;
    double Value;
    double From, To;
};
// The pieces the view shows, broken where it does not show the line or where
// the line jumps. A parallel traced once round that the view shows whole is
// one piece whose two ends are one point.
std::vector<std::vector<TTracedPoint>> TraceLine(const TViewProjection& view, const TLineParameter& line);

// The labels of `lines`, each where its line leaves the view (or, for a
// line that leaves it nowhere it could be read, where it crosses the
// view's middle line, beside both lines there), in boxes measured on
// `canvas` that stay on the view and keep clear of one another and of
// `keepClear`.
// `step`: the lines' spacing; `scale`: that of the look.
std::vector<TPlacedLabel> PlaceLabels(const TViewProjection& view, const std::vector<TTracedLine>& lines,
                                      std::int32_t step, std::int32_t scale, TCanvas& canvas,
                                      const std::vector<TRect>& keepClear = {});

// Lines and labels of the view; `canvas` measures the labels in the font
// they are drawn in.
TViewGraticule LayOutGraticule(TMapping& mapping, std::int32_t width, std::int32_t height, const TGraticuleLook& look,
                               TCanvas& canvas);

// The font of the labels at a scale.
void SetLabelFont(TCanvas& canvas, std::int32_t scale);

} // namespace graticule

// Draws the graticule of `mapping` onto `view` (the mapping's offsets place
// the bitmap within the whole view; lines and labels go to the bitmap's
// edges).
void DrawGraticuleOnView(TBitmap& view, TMapping& mapping, const TGraticuleLook& look);

} // namespace quorin
