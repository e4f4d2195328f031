// SPDX-License-Identifier: GPL-3.0-or-later
// Reprojected views: every pixel has the colour of the model's cell at the
// position the engine gives for it, in every preset, however the renderer
// gets there.
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "DisplayScale.h"
#include "ProjectedView.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace quorin;

namespace {

// A model of float cells, `perDegree` to a degree, every cell a different
// colour from its neighbours; global unless given an extent.
struct PatternModel {
    explicit PatternModel(int perDegree, const TGeoExtent& extent = {})
    {
        model.Extent = extent;
        model.Rows = int(std::lround((extent.North - extent.South) * perDegree));
        model.Columns = int(std::lround((extent.East - extent.West) * perDegree));
        model.CellType = TCellType::Float32;
        cells.resize(std::size_t(model.Rows) * model.Columns);
        for (int r = 0; r < model.Rows; ++r)
            for (int c = 0; c < model.Columns; ++c)
                cells[std::size_t(r) * model.Columns + c] =
                    (r * 7 + c * 3) % 11 == 0 ? NAN : std::pow(10.0f, float((r * 13 + c * 29) % 370) / 100 - 2);
        model.Cells = reinterpret_cast<const std::uint8_t*>(cells.data());
    }
    std::vector<float> cells;
    TProductModel model;
};

TColourEntry Expected(const TProductModel& model, const TCellColours& colours, TMapping& mapping, int x, int y)
{
    float lon = 0, lat = 0;
    std::int32_t row = 0, column = 0;
    if (WithinWorldOnce(mapping, x, y) && mapping.PixelToGeo(x, y, lon, lat) && model.CellAt(lat, lon, row, column))
        return CellColour(model, colours, row, column);
    return {0, 0, 0};
}

// Pixels whose colour differs from the engine's cell, with the first one.
int Mismatches(const TProductModel& model, TMapping& mapping, const TBitmap& view, std::string& first)
{
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    int count = 0;
    for (int y = 0; y < view.Height(); ++y)
        for (int x = 0; x < view.Width(); ++x) {
            const TColourEntry want = Expected(model, colours, mapping, x, y);
            if (std::memcmp(view.ScanLine(y) + 3 * x, &want, 3) != 0 && count++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
        }
    return count;
}

} // namespace

TEST(ProjectedView, EveryPixelHasTheColourOfTheEnginesCell)
{
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    // Centres where the renderer's paths differ: mid-latitudes, and a pole
    // in view, where the longitude turns fast and the cells are narrow; and a
    // regional grid off the equator, whose rows and columns the cylinders
    // find at its own middle.
    const TGeoExtent global, regional{50, 30, 100, 140};
    struct Case {
        const char* name;
        TGeoExtent extent;
        double lon, lat, span;
        std::int32_t width, height;
        std::vector<int> perDegree;
    };
    const Case cases[] = {
        {"mid-latitudes", global, -30, 35, 0, 331, 203, {1, 12}},
        {"near the north pole", global, 0, 89, 40, 640, 480, {12}},
        {"zoomed in close to the north pole", global, 37, 89.9, 2, 320, 240, {12}},
        {"a regional grid at 30-50 N, 100-140 E", regional, 120, 40, 30, 331, 203, {12}},
    };
    for (const Case& c : cases)
        for (const int perDegree : c.perDegree) {
            const PatternModel pattern(perDegree, c.extent);
            for (const TPresetInfo& info : ViewPresets())
                for (const unsigned threads : {1u, 2u}) {
                    SCOPED_TRACE(std::string(info.Name) + " " + c.name + " at " + std::to_string(perDegree) +
                                 " cells a degree on " + std::to_string(threads) + " threads");
                    TMapping mapping;
                    SetUpViewMapping(mapping, TViewSpec{info.Preset, c.lon, c.lat, c.span}, c.width, c.height);
                    TBitmap view;
                    view.SetSize(c.width, c.height);
                    PaintProjected(pattern.model, colours, mapping, view, ViewBackground, threads);
                    std::string first;
                    EXPECT_EQ(Mismatches(pattern.model, mapping, view, first), 0) << "first at " << first;
                }
        }
}

TEST(ProjectedView, WhereTheEnginesPositionsBendEveryPixelStillHasTheEnginesCell)
{
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    const PatternModel pattern(4);
    TMapping mapping;
    SetUpViewMapping(mapping, TViewSpec{TViewPreset::VanDerGrinten, 10, 5, 170}, 1920, 1200);
    mapping.SetXOffset(mapping.GetXOffset() - 160);
    TBitmap part;
    part.SetSize(192, 96);
    PaintProjected(pattern.model, colours, mapping, part);
    std::string first;
    EXPECT_EQ(Mismatches(pattern.model, mapping, part, first), 0) << "first at " << first;
}

TEST(ProjectedView, APartOfALargerViewIsThatPartOfTheWhole)
{
    const PatternModel pattern(4);
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    TMapping whole;
    SetUpViewMapping(whole, TViewSpec{TViewPreset::Globe, 10, -20, 0}, 400, 300);
    TBitmap full, part;
    full.SetSize(400, 300);
    part.SetSize(150, 90);
    PaintProjected(pattern.model, colours, whole, full);
    // The part from (200, 120): the offsets move the view under it.
    TMapping shifted = whole;
    shifted.SetXOffset(whole.GetXOffset() - 200);
    shifted.SetYOffset(whole.GetYOffset() + 120);
    PaintProjected(pattern.model, colours, shifted, part, ViewBackground, 1);
    for (int y = 0; y < part.Height(); ++y)
        ASSERT_EQ(std::memcmp(part.ScanLine(y), full.ScanLine(y + 120) + 3 * 200, 3 * 150), 0) << "row " << y;
}

// Bands and block rows go to however many threads there are: the picture
// must be the same on one thread as on several, also when they outnumber
// the processors and the rows do not divide evenly among them.
TEST(ProjectedView, TheViewIsTheSameOnOneThreadAsOnSeveral)
{
    const PatternModel pattern(4);
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    for (const TPresetInfo& info : ViewPresets()) {
        TMapping mapping;
        SetUpViewMapping(mapping, TViewSpec{info.Preset, 20, -10, 0}, 211, 137);
        TBitmap alone;
        alone.SetSize(211, 137);
        PaintProjected(pattern.model, colours, mapping, alone, ViewBackground, 1);
        for (const unsigned threads : {2u, 3u, 7u}) {
            SCOPED_TRACE(std::string(info.Name) + " on " + std::to_string(threads) + " threads");
            TBitmap shared;
            shared.SetSize(211, 137);
            PaintProjected(pattern.model, colours, mapping, shared, ViewBackground, threads);
            for (int y = 0; y < alone.Height(); ++y)
                ASSERT_EQ(std::memcmp(shared.ScanLine(y), alone.ScanLine(y), 3 * 211), 0) << "row " << y;
        }
    }
}

TEST(ProjectedView, WithoutCellsTheViewIsBackground)
{
    const TDisplayScale display;
    const TCellColours colours{BuiltColourScale(), display};
    TMapping mapping;
    SetUpViewMapping(mapping, TViewSpec{TViewPreset::Globe, 0, 0, 0}, 40, 30);
    TBitmap view;
    view.SetSize(40, 30);
    PaintProjected(TProductModel{}, colours, mapping, view, 0x102030);
    EXPECT_EQ(view.Pixel(20, 15), TColor(0x102030));
}

TEST(ViewPresets, NamesAndSettings)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        float centreLat; // after setting up over (10, 20)
    };
    const Case cases[] = {
        {"equirectangular", pkCylEquidistantZoomed, 20}, {"mercator", pkMercatorFull, 20},
        {"globe", pkOrthographic, 20},                    {"polar-north", pkPolarStereographic, 90},
        {"polar-south", pkPolarStereographic, -90},       {"lambert", pkLambertConformalConic, 20},
        {"van-der-grinten", pkVanDerGrinten, 20},         {"azimuthal", pkAzimuthalEquidistantWide, 20},
        {"gnomonic", pkGnomonic, 20},                     {"great-circle", pkGreatCircle, 20},
    };
    ASSERT_EQ(std::size(cases), ViewPresets().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TViewPreset preset{};
        ASSERT_TRUE(PresetByName(c.name, preset));
        TMapping mapping;
        SetUpViewMapping(mapping, TViewSpec{preset, 10, 20, 0}, 300, 200);
        EXPECT_EQ(mapping.FKind, c.kind);
        EXPECT_FLOAT_EQ(mapping.FCentreLat, c.centreLat);
        EXPECT_FLOAT_EQ(mapping.FCentreLon, 10) << "every preset keeps the centre's longitude";
        float lon = 0, lat = 0;
        EXPECT_TRUE(mapping.PixelToGeo(150, 100, lon, lat)) << "the view's middle has a position";
    }
    TViewPreset preset{};
    EXPECT_FALSE(PresetByName("Globe", preset));
    EXPECT_NE(PresetNames().find("great-circle"), std::string::npos);
}

// Lambert's cone touches the globe along its centre's parallel; a centre
// near the equator would flatten it into a cylinder, so it takes the cone
// of 45 degrees on the centre's own side.
TEST(ViewPresets, TheLambertConeStaysOffTheEquatorOnTheCentresSide)
{
    struct Case {
        double centreLat;
        float coneLat;
    };
    for (const Case& c : {Case{-3, -45}, Case{3, 45}, Case{-30, -30}, Case{30, 30}, Case{0, 45}}) {
        SCOPED_TRACE(c.centreLat);
        TMapping mapping;
        SetUpViewMapping(mapping, TViewSpec{TViewPreset::LambertConic, 0, c.centreLat, 0}, 300, 200);
        EXPECT_FLOAT_EQ(mapping.FCentreLat, c.coneLat);
        EXPECT_FLOAT_EQ(mapping.FStdParallel1, std::fabs(c.coneLat)) << "the cone touches the centre's parallel";
        EXPECT_FLOAT_EQ(mapping.FStdParallel2, std::fabs(c.coneLat));
        // The view's middle lies on the cone's parallel, on the side asked for.
        float lon = 0, lat = 0;
        ASSERT_TRUE(mapping.PixelToGeo(150, 100, lon, lat));
        EXPECT_NEAR(lat, c.coneLat, 0.01);
    }
}
