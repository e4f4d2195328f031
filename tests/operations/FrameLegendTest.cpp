// SPDX-License-Identifier: GPL-3.0-or-later
// An animation frame's legend: titled with the variable and units, and
// placed where it hides the least of the map.
#include "Bitmap.h"
#include "FrameLegend.h"
#include "PictureDrawing.h"
#include "ProductModel.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quorin;

namespace {

std::shared_ptr<TProductModel> SstGrid()
{
    auto model = std::make_shared<TProductModel>();
    model->FileName = "sst.nc";
    model->Rows = 18;
    model->Columns = 36;
    model->Variable = "sst";
    model->LongName = "Sea Surface Temperature";
    model->Units = "degree_C";
    auto cells = std::make_shared<std::vector<float>>(18 * 36, 12.5f);
    model->Cells = reinterpret_cast<const std::uint8_t*>(cells->data());
    model->CellOwner = cells;
    return model;
}

TMapping ViewMapping(TViewPreset preset, TPictureSize size)
{
    TMapping mapping;
    TViewSpec spec;
    spec.Preset = preset;
    SetUpViewMapping(mapping, spec, size.Width, size.Height);
    return mapping;
}

} // namespace

TEST(FrameLegend, IsTitledAboveTheScalesOwnLegend)
{
    const auto model = SstGrid();
    const TRgbaPicture plain = LegendPicture(*model, {});
    const TRgbaPicture titled = FrameLegendPicture(*model, {});
    ASSERT_GT(plain.Height, 0);
    EXPECT_GT(titled.Height, plain.Height);
    // The legend itself is unchanged at the bottom of the titled picture.
    const std::size_t rowBytes = std::size_t(plain.Width) * 4;
    const std::int32_t left = (titled.Width - plain.Width) / 2;
    for (std::int32_t y = 0; y < plain.Height; ++y) {
        const std::uint8_t* row = titled.Pixels.data() +
                                  (std::size_t(titled.Height - plain.Height + y) * titled.Width + left) * 4;
        ASSERT_EQ(std::vector<std::uint8_t>(row, row + rowBytes),
                  std::vector<std::uint8_t>(plain.Pixels.begin() + std::ptrdiff_t(y * rowBytes),
                                            plain.Pixels.begin() + std::ptrdiff_t((y + 1) * rowBytes)))
            << "row " << y;
    }
}

// The pixels of `box` the view may show the map at.
int MapPixels(const TMapping& mapping, const TRect& box)
{
    int count = 0;
    float lon = 0, lat = 0;
    for (std::int32_t y = box.Top; y < box.Bottom; ++y)
        for (std::int32_t x = box.Left; x < box.Right; ++x)
            count += mapping.PixelToGeo(x, y, lon, lat) && WithinWorldOnce(mapping, x, y) ? 1 : 0;
    return count;
}

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TEST(FrameLegend, GoesWhereItHidesTheLeastOfTheMap)
{
    const TPictureSize legend{540, 110};
    const TRect stamp{8, 8, 270, 40}; // a date stamp's box
    struct TRow {
        const char* Trace;
        TViewPreset Preset;
        TPictureSize Frame;
        TRect KeepClear;
        bool Centre; // at the bottom centre; else in a corner, over less of the map
    };
    const TRow rows[] = {
        // The map fills the frame: every place hides as much, the legend
        // stays where every picture has it.
        {"equirectangular", TViewPreset::Equirectangular, {1280, 720}, stamp, true},
        {"mercator", TViewPreset::Mercator, {1280, 720}, stamp, true},
        // A disc leaves the corners free of the map.
        {"globe", TViewPreset::Globe, {1280, 720}, stamp, false},
        {"globe, wide", TViewPreset::Globe, {1920, 720}, stamp, false},
        {"globe, no stamp", TViewPreset::Globe, {1280, 720}, {}, false},
        // A frame too narrow for a corner keeps the centre.
        {"globe, narrow", TViewPreset::Globe, {560, 720}, stamp, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Trace);
        const TMapping mapping = ViewMapping(row.Preset, row.Frame);
        const TRect place = FrameLegendPlace(mapping, row.Frame, legend, row.KeepClear);
        const std::int32_t bottom = row.Frame.Height - 27;
        const TRect centre{(row.Frame.Width - legend.Width) / 2, bottom - legend.Height,
                           (row.Frame.Width - legend.Width) / 2 + legend.Width, bottom};
        EXPECT_EQ(place.Right - place.Left, legend.Width);
        EXPECT_EQ(place.Bottom - place.Top, legend.Height);
        EXPECT_FALSE(Overlap(place, row.KeepClear));
        if (row.Centre) {
            EXPECT_EQ(place.Left, centre.Left);
            EXPECT_EQ(place.Top, centre.Top);
        } else {
            const bool corner = (place.Left == 27 || place.Right == row.Frame.Width - 27) &&
                                (place.Top == 27 || place.Bottom == bottom);
            EXPECT_TRUE(corner) << place.Left << "," << place.Top;
            EXPECT_LT(MapPixels(mapping, place), MapPixels(mapping, centre) / 2);
        }
    }
}
