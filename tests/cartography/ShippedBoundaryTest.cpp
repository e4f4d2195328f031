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
