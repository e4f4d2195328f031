// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

// Loads a list from bytes. The stream ends with the constructor, so what the checks read
// afterwards must belong to the list. An index has to be below Count, which is why tests assert
// the count first.
struct Loaded {
    TCartogList list;
    explicit Loaded(const FixtureBytes& bytes)
    {
        TLineDataStream stream = bytes.Stream();
        list.LoadBoundaryData(stream);
    }
    const TLineSegment& operator[](int i) const { return *list.Items(i); }
};

// A box that no vertex has widened: its maxima lie at -2^31 and its minima at 2^31, so the first
// vertex replaces all four.
void ExpectEmptyBox(const TLineSegment& s)
{
    EXPECT_EQ(s.MaxLat, -2147483648.0f);
    EXPECT_EQ(s.MaxLon, -2147483648.0f);
    EXPECT_EQ(s.MinLat, 2147483648.0f);
    EXPECT_EQ(s.MinLon, 2147483648.0f);
}

} // namespace

TEST(BoundaryData, EmptyStreamClearsTheList)
{
    TCartogList list;
    list.AddSegment(std::make_unique<TLineSegment>());
    list.MaxPoints = 5;
    TLineDataStream empty;
    list.LoadBoundaryData(empty);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.MaxPoints, 0);
}

TEST(BoundaryData, RecordsBecomeSegmentsWithTypeAndVertices)
{
    // Stored coordinates are sixtieths of a degree: -10800 / 60 = -180, and 1 / 60 = 0.016666668.
    const Loaded l(FixtureBytes()
                       .Record(4, {{-10800, 0}, {10800, 1}, {1, -5400}})
                       .Record(1, {{0, 0}, {60, -60}}));
    ASSERT_EQ(l.list.Count(), 2);
    EXPECT_EQ(l.list.MaxPoints, 3);
    const TLineSegment& a = l[0];
    EXPECT_EQ(a.SegmentType, 4);
    ASSERT_EQ(a.PointCount, 3);
    EXPECT_EQ(a.Points[0].Lon, -180.0f);
    EXPECT_EQ(a.Points[1].Lon, 180.0f);
    EXPECT_EQ(a.Points[1].Lat, 0.016666668f);
    EXPECT_EQ(a.Points[2].Lon, 0.016666668f);
    EXPECT_EQ(a.Points[2].Lat, -90.0f);

    const TLineSegment& b = l[1];
    EXPECT_EQ(b.SegmentType, 1);
    EXPECT_EQ(b.MinLon, 0.0f);
    EXPECT_EQ(b.MaxLon, 1.0f);
    EXPECT_EQ(b.MinLat, -1.0f);
    EXPECT_EQ(b.MaxLat, 0.0f);
}

TEST(BoundaryData, RecordsWithoutVerticesInTheMiddleAreKept)
{
    // The third record is written by hand with a count of -3. It is kept without vertices, and the
    // record after it is still read from the right place.
    const Loaded l(FixtureBytes()
                       .Record(0, {{1, 1}})
                       .Record(0, {})
                       .I32(-3).U8(5)
                       .Record(5, {{2, 2}, {3, 3}}));
    ASSERT_EQ(l.list.Count(), 4);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l[i].Points, nullptr);
        ExpectEmptyBox(l[i]);
    }
    EXPECT_EQ(l[1].PointCount, 0);
    EXPECT_EQ(l[3].PointCount, 2);
    EXPECT_EQ(l.list.MaxPoints, 2);
}

TEST(BoundaryData, FiveByteFileAddsNothingButRaisesMaxPoints)
{
    // A bare count and type. The count raises MaxPoints before the record is given up.
    const Loaded l(FixtureBytes().I32(17).U8(0));
    EXPECT_EQ(l.list.Count(), 0);
    EXPECT_EQ(l.list.MaxPoints, 17);
}

TEST(BoundaryData, LastRecordOfOnlyCountAndTypeIsDropped)
{
    const Loaded l(FixtureBytes().Record(0, {{1, 1}}).Record(4, {}));
    EXPECT_EQ(l.list.Count(), 1);
}

TEST(BoundaryData, CutShortOrOversizedLastRecordIsDropped)
{
    // A record takes five bytes plus four for each vertex, so this is 9 + 17 = 26 bytes, and
    // cutting eight leaves one vertex of three.
    const FixtureBytes whole = FixtureBytes().Record(0, {{1, 1}}).Record(4, {{1, 2}, {3, 4}, {5, 6}});
    struct Case {
        const char* what;
        FixtureBytes bytes;
        std::int32_t maxPoints;
    };
    // 0x40000001 vertices of four bytes make 0x100000004 bytes, which is 4 when cut to 32 bits and
    // would seem to fit the eight zeros that follow. In the last row, 0x10 0x27 0 and the missing
    // zero read, lowest byte first, as 0x2710 = 10000.
    const Case cases[] = {
        {"one vertex byte short", whole.Truncated(whole.Size() - 1), 3},
        {"only one vertex of three", whole.Truncated(whole.Size() - 8), 3},
        {"a count no file can hold", FixtureBytes().Record(0, {{1, 1}}).I32(0x7FFFFFFF).U8(0).Zeros(8), 0x7FFFFFFF},
        {"a count whose bytes overflow 32 bits", FixtureBytes().Record(0, {{1, 1}}).I32(0x40000001).U8(0).Zeros(8),
         0x40000001},
        // Three bytes of a further count: the missing byte reads as zero.
        {"a trailing partial count", FixtureBytes().Record(0, {{1, 1}}).U8(0x10).U8(0x27).U8(0), 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l(c.bytes);
        ASSERT_EQ(l.list.Count(), 1);
        EXPECT_EQ(l[0].PointCount, 1);
        EXPECT_EQ(l.list.MaxPoints, c.maxPoints);
    }
}

TEST(BoundaryData, TypesThatAreNeverDrawnStayInTheList)
{
    FixtureBytes bytes;
    const std::uint8_t types[] = {2, 3, 6, 7, 10, 255};
    for (std::uint8_t type : types)
        bytes.Record(type, {{1, 1}, {2, 2}});
    // MaxPoints takes in undrawn types too: this record of type 2 is the one that raises it from 2
    // to 4.
    bytes.Record(2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    const Loaded l(bytes);
    ASSERT_EQ(l.list.Count(), 7);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(l[i].SegmentType, types[i]);
    EXPECT_EQ(l.list.MaxPoints, 4);
}
