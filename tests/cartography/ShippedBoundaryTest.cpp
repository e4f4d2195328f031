// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BitmapPng.h"
#include "TestOutput.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <gtest/gtest.h>

#include <set>

using namespace quorin;

namespace {

const std::string ShippedFile = std::string(QUORIN_SOURCE_DIR) + "/data/Countries.dat";

// The longest stretch of pen-coloured pixels along any row.
int LongestRowStretch(const TBitmap& bitmap, TColor colour)
{
    int longest = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        int stretch = 0;
        for (int x = 0; x < bitmap.Width(); ++x) {
            stretch = bitmap.Pixel(x, y) == colour ? stretch + 1 : 0;
            longest = std::max(longest, stretch);
        }
    }
    return longest;
}

} // namespace

TEST(ShippedBoundaryFile, LoadsCoastsAndBordersThatEndWhereTheyStart)
{
    TCartogList list;
    list.LoadFromFile(ShippedFile);
    EXPECT_EQ(list.FileName, ShippedFile);
    EXPECT_EQ(list.FileFormat, lfBoundaryData);
    EXPECT_TRUE(list.ClosePolygons);
    std::int64_t vertices = 0;
    std::set<int> types;
    int index = 0;
    for (TLineSegment* s = list.FirstSegment(index); s; s = list.NextSegment(index)) {
        ASSERT_GE(s->PointCount, 2);
        vertices += s->PointCount;
        types.insert(s->SegmentType);
        // The drawing closes every segment: a line back to its start must
        // have no length, or it would cross the map.
        const TLonLat& first = s->Points[0];
        const TLonLat& last = s->Points[std::size_t(s->PointCount - 1)];
        EXPECT_EQ(first.Lon, last.Lon);
        EXPECT_EQ(first.Lat, last.Lat);
        EXPECT_GE(s->MinLon, -180.0f);
        EXPECT_LE(s->MaxLon, 180.0f);
        EXPECT_GE(s->MinLat, -90.0f);
        EXPECT_LE(s->MaxLat, 90.0f);
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 4}));
    EXPECT_EQ(list.Count(), 9791);
    EXPECT_EQ(vertices, 104286);
}

TEST(ShippedBoundaryFile, DrawsOnTheFourKilometreRasterWithoutLinesAcrossTheMap)
{
    TBitmap bitmap;
    bitmap.SetSize(8640, 4320);
    TMapping mapping;
    mapping.SetKind(pkCylEquidistantFull);
    mapping.SetHeight(bitmap.Height());
    mapping.SetWidth(bitmap.Width());
    TCartogList list;
    list.LoadFromFile(ShippedFile);
    list.Mapping = &mapping;
    bitmap.Canvas().Pen.Color = clGray;
    list.Draw(bitmap, 0, 0);
    ASSERT_TRUE(SaveBitmapPng(bitmap, TestOutputPath("countries-8640x4320.png")));

    // The longest straight east-west stretches of real lines (the border along
    // 49 degrees north, ice-shelf fronts) stay well below a tenth of the map.
    EXPECT_LT(LongestRowStretch(bitmap, clGray), 864);
}

// The lines' pixels are worked out on several threads before they are drawn
// in order: the picture must not depend on how many threads there are.
TEST(ShippedBoundaryFile, DrawsTheSamePictureOnOneThreadAsOnSeveral)
{
    struct Case {
        const char* name;
        TProjectionKind kind;
        int width, height;
        float centreLon, centreLat, span;
    };
    const Case cases[] = {
        {"the product's own grid", pkCylEquidistantFull, 8640, 4320, 0, 0, 360},
        {"globe", pkOrthographic, 1200, 800, -30, 30, 180},
        {"Lambert cone", pkLambertConformalConic, 1200, 800, 10, 45, 90},
        {"Van der Grinten", pkVanDerGrinten, 1200, 800, 150, 0, 360},
        {"polar", pkPolarStereographic, 900, 900, 0, 90, 120},
        {"great circle", pkGreatCircle, 1200, 800, 100, -20, 360},
    };
    TCartogList list;
    list.LoadFromFile(ShippedFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMapping mapping;
        mapping.SetKind(c.kind);
        mapping.SetWidth(c.width);
        mapping.SetHeight(c.height);
        mapping.SetCentreLon(c.centreLon);
        mapping.SetCentreLat(c.centreLat);
        mapping.SetLonSpan(c.span);
        mapping.SetLatSpan(c.span / 2);
        list.Mapping = &mapping;
        TBitmap pictures[2];
        for (unsigned threads : {1u, 2u}) {
            TBitmap& picture = pictures[threads - 1];
            picture.SetSize(c.width, c.height);
            picture.Canvas().Pen.Color = clGray;
            list.ProjectionThreads = threads;
            list.Draw(picture, 0, 0);
        }
        int drawn = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                drawn += pictures[0].Pixel(x, y) == clGray;
                ASSERT_EQ(pictures[0].Pixel(x, y), pictures[1].Pixel(x, y)) << x << "," << y;
            }
        EXPECT_GT(drawn, 1000) << "lines are drawn";
    }
}
