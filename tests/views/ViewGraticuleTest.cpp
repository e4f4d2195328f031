// SPDX-License-Identifier: GPL-3.0-or-later
// The graticule as each view shows it: whole lines up to the edge of what the
// view shows, none of the lines the view holds left out, labels apart and on
// the view; and the Lambert view, whose cone's inverse is cut above its apex,
// shows nothing from across the cut.
#include "Bitmap.h"
#include "GraticuleView.h"
#include "ModelColours.h"
#include "ProductModel.h"
#include "ProjectedView.h"
#include "RenderView.h"
#include "ViewOverlays.h"
#include "ViewPresets.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quorin;
using graticule::TTracedPoint;

namespace {

constexpr TColor LineColour = 0x00C800;
constexpr TColor TextColour = 0x0000C8;
constexpr TColor OutlineColour = 0xC8C800;

TGraticuleLook Look()
{
    TGraticuleLook look;
    look.Line = LineColour;
    look.Text = TextColour;
    look.Outline = OutlineColour;
    return look;
}

struct TSize {
    std::int32_t Width, Height;
};
const TSize Sizes[] = {{640, 400}, {300, 520}};

// Whether the view shows anything at pixel (x, y): the engine gives it its
// own position there.
bool Shows(TMapping& mapping, std::int32_t x, std::int32_t y)
{
    float lon = 0, lat = 0;
    return WithinWorldOnce(mapping, x, y) && mapping.PixelToGeo(x, y, lon, lat);
}

// A piece ends at the edge of what the view shows: on or beyond the
// picture's edge, at a pole, or where the view shows nothing a few pixels on.
bool EndsAtTheEdge(TMapping& mapping, TSize size, const TTracedPoint& end, const TTracedPoint& before)
{
    if (end.X <= 1.5 || end.Y <= 1.5 || end.X >= size.Width - 1.5 || end.Y >= size.Height - 1.5)
        return true;
    // At a pole, or at the far side of the centre's meridian where a
    // parallel has gone once round the world.
    if (std::fabs(end.Lat) > 89.9 || std::fabs(std::remainder(end.Lon - mapping.FCentreLon, 360.0)) > 179.9)
        return true;
    const double dx = end.X - before.X, dy = end.Y - before.Y, length = std::hypot(dx, dy);
    if (length == 0)
        return false;
    const auto x = std::int32_t(std::lround(end.X + 3 * dx / length));
    const auto y = std::int32_t(std::lround(end.Y + 3 * dy / length));
    return !Shows(mapping, x, y);
}

// The values of the 30-degree lines that pass through pixels the view shows,
// found from the engine's inverse on a coarse grid of pixels.
void LinesTheViewHolds(TMapping& mapping, TSize size, std::vector<int>& meridians, std::vector<int>& parallels)
{
    std::vector<bool> meridian(12), parallel(5);
    for (std::int32_t y = 2; y < size.Height - 2; y += 3)
        for (std::int32_t x = 2; x < size.Width - 2; x += 3) {
            float lon = 0, lat = 0;
            if (!WithinWorldOnce(mapping, x, y) || !mapping.PixelToGeo(x, y, lon, lat) || std::fabs(lat) > 85)
                continue;
            const double l = std::remainder(double(lon), 360.0);
            const double m = std::round(l / 30) * 30, p = std::round(lat / 30) * 30;
            if (std::fabs(l - m) < 0.2)
                meridian[std::size_t((int(m) + 360) % 360 / 30)] = true;
            if (std::fabs(lat - p) < 0.2 && std::fabs(p) < 90)
                parallel[std::size_t(int(p) / 30 + 2)] = true;
        }
    for (int i = 0; i < 12; ++i)
        if (meridian[std::size_t(i)])
            meridians.push_back(i * 30 > 150 ? i * 30 - 360 : i * 30);
    for (int j = 0; j < 5; ++j)
        if (parallel[std::size_t(j)])
            parallels.push_back(j * 30 - 60);
}

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// A drawn line or a label's pixel within two pixels of (X, Y).
bool DrawnNear(const TBitmap& b, double X, double Y)
{
    const auto cx = std::int32_t(std::lround(std::clamp(X, 0.0, b.Width() - 1.0)));
    const auto cy = std::int32_t(std::lround(std::clamp(Y, 0.0, b.Height() - 1.0)));
    for (std::int32_t y = cy - 2; y <= cy + 2; ++y)
        for (std::int32_t x = cx - 2; x <= cx + 2; ++x)
            if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height()) {
                const TColor c = b.Pixel(x, y);
                if (c == LineColour || c == TextColour || c == OutlineColour)
                    return true;
            }
    return false;
}

} // namespace

TEST(ViewGraticule, WholeLinesInEveryViewWithLabelsApartOnTheView)
{
    for (const TPresetInfo& info : ViewPresets())
        for (const TSize size : Sizes) {
            SCOPED_TRACE(std::string(info.Name) + " at " + std::to_string(size.Width) + "x" +
                         std::to_string(size.Height));
            TMapping mapping;
            SetUpViewMapping(mapping, TViewSpec{info.Preset, 0, 0, 0}, size.Width, size.Height);
            TBitmap view;
            view.SetSize(size.Width, size.Height);
            const graticule::TViewGraticule g =
                graticule::LayOutGraticule(mapping, size.Width, size.Height, Look(), view.Canvas());
            DrawGraticuleOnView(view, mapping, Look());

            std::vector<int> meridians, parallels;
            LinesTheViewHolds(mapping, size, meridians, parallels);
            for (const graticule::TTracedLine& line : g.Lines) {
                if (line.Dotted)
                    continue;
                std::vector<int>& held = line.Meridian ? meridians : parallels;
                if (!line.Pieces.empty())
                    std::erase(held, int(line.Value));
                for (const auto& piece : line.Pieces) {
                    const std::string what = (line.Meridian ? "meridian " : "parallel ") + line.Text;
                    const TTracedPoint &first = piece.front(), &last = piece.back();
                    // A whole parallel in view has no ends.
                    if (std::hypot(first.X - last.X, first.Y - last.Y) >= 0.5) {
                        EXPECT_TRUE(EndsAtTheEdge(mapping, size, first, piece[1]))
                            << what << " stops short at " << first.X << "," << first.Y;
                        EXPECT_TRUE(EndsAtTheEdge(mapping, size, last, piece[piece.size() - 2]))
                            << what << " stops short at " << last.X << "," << last.Y;
                    }
                    // The first and last of its points on the picture are drawn.
                    const TTracedPoint* in[2] = {nullptr, nullptr};
                    for (const TTracedPoint& p : piece)
                        if (p.X >= -0.5 && p.Y >= -0.5 && p.X < size.Width - 0.5 && p.Y < size.Height - 0.5)
                            (in[0] ? in[1] : in[0]) = &p;
                    for (const TTracedPoint* p : in) {
                        if (p) {
                            EXPECT_TRUE(DrawnNear(view, p->X, p->Y)) << what << " not drawn at " << p->X << "," << p->Y;
                        }
                    }
                }
            }
            EXPECT_TRUE(meridians.empty()) << "a meridian the view holds is missing, e.g. " << meridians.front();
            EXPECT_TRUE(parallels.empty()) << "a parallel the view holds is missing, e.g. " << parallels.front();

            for (std::size_t i = 0; i < g.Labels.size(); ++i) {
                const TRect& box = g.Labels[i].Box;
                EXPECT_TRUE(box.Left >= 1 && box.Top >= 1 && box.Right <= size.Width - 1 && box.Bottom <= size.Height - 1)
                    << g.Labels[i].Text << " leaves the view";
                for (std::size_t j = i + 1; j < g.Labels.size(); ++j)
                    EXPECT_FALSE(Overlap(box, g.Labels[j].Box)) << g.Labels[i].Text << " over " << g.Labels[j].Text;
            }
            EXPECT_GE(g.Labels.size(), 4u);
        }
}

// Polar views: the meridians meet at the pole, so their labels go round the
// view's edge where they leave it, far from the pole and from one another.
TEST(ViewGraticule, PolarMeridianLabelsGoRoundTheEdgeNotOnThePole)
{
    for (const TViewPreset preset : {TViewPreset::PolarNorth, TViewPreset::PolarSouth})
        for (const TSize size : Sizes) {
            SCOPED_TRACE(std::string(PresetInfo(preset).Name) + " at " + std::to_string(size.Width) + "x" +
                         std::to_string(size.Height));
            TMapping mapping;
            SetUpViewMapping(mapping, TViewSpec{preset, 0, 0, 0}, size.Width, size.Height);
            TBitmap view;
            view.SetSize(size.Width, size.Height);
            const graticule::TViewGraticule g =
                graticule::LayOutGraticule(mapping, size.Width, size.Height, Look(), view.Canvas());
            float poleX = 0, poleY = 0;
            ASSERT_TRUE(mapping.GeoToPixelF(0, preset == TViewPreset::PolarNorth ? 90 : -90, poleX, poleY));
            int meridianLabels = 0;
            for (const graticule::TPlacedLabel& label : g.Labels) {
                const bool meridian = label.Text.back() == 'E' || label.Text.back() == 'W' ||
                                      label.Text.rfind("180", 0) == 0 ||
                                      (label.Text.rfind("0", 0) == 0 && label.Box.Top > size.Height / 2 + 20);
                if (!meridian)
                    continue;
                ++meridianLabels;
                const TRect& b = label.Box;
                const std::int32_t fromEdge =
                    std::min({b.Left, b.Top, size.Width - b.Right, size.Height - b.Bottom});
                EXPECT_LE(fromEdge, 8) << label.Text << " at " << b.Left << "," << b.Top;
                EXPECT_GT(std::hypot((b.Left + b.Right) / 2.0 - poleX, (b.Top + b.Bottom) / 2.0 - poleY),
                          0.4 * std::min(size.Width, size.Height))
                    << label.Text;
            }
            EXPECT_GE(meridianLabels, 6);
        }
}

// The native view is shown shrunk to fit the window, by picking pixels: its
// graticule is drawn wide enough that every meridian and parallel still
// shows when only every third pixel each way is kept, as a 9 km grid is on
// a screen-sized window.
TEST(ViewGraticule, TheNativeGraticuleSurvivesTheShrinkToFit)
{
    TBitmap raster;
    raster.SetSize(4320, 2160);
    TMapping mapping;
    SetUpNativeMapping(mapping, raster.Width(), raster.Height());
    DrawViewGraticule(raster, mapping, NativeGraticuleScale(raster.Width(), raster.Height()));
    const std::int32_t keep = 3;
    const TColor background = raster.Pixel(1, 1);
    const auto shownAtColumn = [&](std::int32_t x) {
        const std::int32_t kept = x / keep * keep;
        for (std::int32_t dx = 0; dx < 2 * keep; dx += keep)
            if (raster.Pixel(kept + dx, 1000) != background)
                return true;
        return false;
    };
    for (int lon = -150; lon <= 150; lon += 30)
        EXPECT_TRUE(shownAtColumn(12 * (lon + 180))) << lon;
    for (int lat = -60; lat <= 60; lat += 30) {
        const std::int32_t y = 12 * (90 - lat), kept = y / keep * keep;
        bool shown = false;
        for (std::int32_t dy = 0; dy < 2 * keep; dy += keep)
            shown = shown || raster.Pixel(1003, kept + dy) != background;
        EXPECT_TRUE(shown) << lat;
    }
}

// Every pixel of the Lambert view with cells, boundaries and graticule holds
// the cell of its own position: its position, projected again, lands within
// a pixel of it. Nothing is filled from across the cone's cut.
TEST(LambertView, NoPixelIsFilledFromAcrossTheCut)
{
    TProductModel model;
    model.Rows = 180;
    model.Columns = 360;
    model.CellType = TCellType::Float32;
    std::vector<float> cells(std::size_t(model.Rows) * std::size_t(model.Columns), 1.0f);
    model.Cells = reinterpret_cast<const std::uint8_t*>(cells.data());
    TCartogList boundaries;
    boundaries.LoadFromFile(QUORIN_SOURCE_DIR "/data/Countries.dat");
    ASSERT_GT(boundaries.Count(), 0);
    TViewOverlays overlays;
    overlays.Boundaries = &boundaries;
    overlays.Graticule = true;

    struct Case {
        double lat;
        TPictureSize size;
    };
    // Cones wider and narrower than a half plane, north and south.
    for (const Case& c : {Case{45, {1200, 800}}, Case{70, {640, 480}}, Case{-45, {640, 480}}, Case{30, {400, 700}}}) {
        SCOPED_TRACE("centre latitude " + std::to_string(c.lat) + " at " + std::to_string(c.size.Width) + "x" +
                     std::to_string(c.size.Height));
        const TViewSpec spec{TViewPreset::LambertConic, 0, c.lat, 0};
        // Cells and lines, without the legend, which is drawn over anything.
        TMapping mapping;
        SetUpViewMapping(mapping, spec, c.size.Width, c.size.Height);
        const TModelColours colours(&model);
        auto view = std::make_unique<TBitmap>();
        view->SetSize(c.size.Width, c.size.Height);
        PaintProjected(model, colours.Cells(), mapping, *view);
        DrawViewOverlays(*view, mapping, overlays);
        int strays = 0, beyond = 0, checked = 0;
        for (std::int32_t y = 0; y < view->Height(); ++y)
            for (std::int32_t x = 0; x < view->Width(); ++x) {
                // The graticule's labels may sit where the view shows nothing.
                if (view->Pixel(x, y) == ViewBackground || view->Pixel(x, y) == clWhite)
                    continue;
                float lon = 0, lat = 0, X = 0, Y = 0;
                if (!mapping.PixelToGeo(x, y, lon, lat)) {
                    ++beyond;
                    continue;
                }
                // The cone's forward stops 10000 km from the centre.
                if (!mapping.GeoToPixelF(lon, lat, X, Y))
                    continue;
                ++checked;
                if (std::hypot(X - x, Y - y) <= 1)
                    continue;
                // A line drawn along the cut may take the pixels just across it.
                const TColor colour = view->Pixel(x, y);
                const bool grey = RedOf(colour) == GreenOf(colour) && GreenOf(colour) == BlueOf(colour);
                bool besideShown = false;
                for (std::int32_t dy = -1; dy <= 1; ++dy)
                    for (std::int32_t dx = -1; dx <= 1; ++dx)
                        besideShown = besideShown || Shows(mapping, x + dx, y + dy);
                strays += !(grey && besideShown);
            }
        EXPECT_EQ(strays, 0);
        EXPECT_EQ(beyond, 0);
        EXPECT_GT(checked, view->Width() * view->Height() / 2);
    }
}

// A label stands clear of its own line and of the equator (a meridian
// labelled where it crosses the view's middle line would otherwise be struck
// through), and of what the view keeps clear for a legend drawn later.
TEST(ViewGraticule, LabelsStandClearOfTheirLinesAndOfTheLegend)
{
    const TSize size{1000, 700};
    const TRect legend{237, 700 - 113, 763, 700 - 27};
    struct TRow {
        const char* Trace;
        TViewPreset Preset;
        double CentreLon, CentreLat;
        bool EquatorClear; // the equator strikes through no label
    };
    const TRow rows[] = {
        {"globe over the equator", TViewPreset::Globe, 0, 0, true},
        {"globe over the north Atlantic", TViewPreset::Globe, 0, 45, false},
        {"globe over the south Pacific", TViewPreset::Globe, -150, -30, false},
        {"azimuthal", TViewPreset::AzimuthalEquidistant, 20, 10, false},
        {"mercator", TViewPreset::Mercator, 0, 0, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Trace);
        TMapping mapping;
        SetUpViewMapping(mapping, TViewSpec{row.Preset, row.CentreLon, row.CentreLat, 0}, size.Width, size.Height);
        TBitmap view;
        view.SetSize(size.Width, size.Height);
        TGraticuleLook look = Look();
        look.KeepClear = {legend};
        const graticule::TViewGraticule g =
            graticule::LayOutGraticule(mapping, size.Width, size.Height, look, view.Canvas());
        EXPECT_GE(g.Labels.size(), 4u);
        const auto inside = [](const TRect& box, const TTracedPoint& p) {
            return p.X > box.Left && p.X < box.Right && p.Y > box.Top && p.Y < box.Bottom;
        };
        for (const graticule::TPlacedLabel& label : g.Labels) {
            EXPECT_FALSE(Overlap(label.Box, legend)) << label.Text << " under the legend";
            for (const graticule::TTracedLine& line : g.Lines) {
                const bool own = line.Text == label.Text;
                const bool equator = row.EquatorClear && !line.Meridian && line.Value == 0;
                if (!own && !equator)
                    continue;
                for (const auto& piece : line.Pieces)
                    for (const TTracedPoint& p : piece)
                        EXPECT_FALSE(inside(label.Box, p))
                            << label.Text << " struck through by " << (own ? "its own line" : "the equator") << " at "
                            << p.X << "," << p.Y;
            }
        }
    }
}
