// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

// The vertices are left unset, because the tests tell these segments apart by PointCount alone.
std::unique_ptr<TLineSegment> SegmentOf(std::int32_t count)
{
    auto segment = std::make_unique<TLineSegment>();
    segment->PointCount = count;
    segment->Points.reset(new TLonLat[std::size_t(count)]);
    return segment;
}

// One boundary record that a load can be recognised by.
FixtureBytes OneRecord() { return FixtureBytes().Record(0, {{60, 120}, {120, 120}}); }

} // namespace

TEST(CartogListVisit, FirstAndNextOnEmptyAndPastTheEnd)
{
    TCartogList list;
    // An odd start value shows that FirstSegment sets the index itself instead of counting on from
    // it.
    int index = 7;
    EXPECT_EQ(list.FirstSegment(index), nullptr);
    EXPECT_EQ(index, 1);

    list.AddSegment(SegmentOf(1));
    list.AddSegment(SegmentOf(2));
    TLineSegment* first = list.FirstSegment(index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->PointCount, 1);
    EXPECT_EQ(list.NextSegment(index)->PointCount, 2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.NextSegment(index), nullptr);
    EXPECT_EQ(list.NextSegment(index), nullptr);
    // The index moves on even when nothing is returned: 2 after the second segment, then 3 and 4
    // for the two calls past the end.
    EXPECT_EQ(index, 4);
}

TEST(CartogListCapacity, GrowsInStepsOf5000AndClearDropsIt)
{
    TCartogList list;
    EXPECT_EQ(list.Capacity(), 1500u);
    // One slot stays free after 1499 adds. The next add returns index 1499 and fills the list, and
    // it is this filling add, not the one after it, that brings the capacity to 1500 + 5000 =
    // 6500.
    for (int i = 0; i < 1499; ++i)
        list.AddSegment(SegmentOf(0));
    EXPECT_EQ(list.Capacity(), 1500u);
    EXPECT_EQ(list.AddSegment(SegmentOf(0)), 1499);
    EXPECT_EQ(list.Capacity(), 6500u);

    list.MaxPoints = 9;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0u);
    EXPECT_EQ(list.MaxPoints, 0);
    // A cleared list still grows: the add that fills it adds a step.
    list.AddSegment(SegmentOf(3));
    EXPECT_GE(list.Capacity(), 1u);
}

TEST(CartogListLoad, FilesOfFewerThanFourBytesReadNothingButSetTheName)
{
    FixtureFolder folder;
    for (std::size_t size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        TCartogList list;
        list.AddSegment(SegmentOf(2));
        list.FileFormat = lfGpx;
        list.ClosePolygons = false;
        const std::string path = folder.Write("short.dat", std::vector<std::uint8_t>(size, 0));
        list.LoadFromFile(path);
        EXPECT_EQ(list.Count(), 1);
        // Even a load that reads nothing trims the spare capacity, here from 1500 down to the one
        // segment that was there before.
        EXPECT_EQ(list.Capacity(), 1u);
        EXPECT_EQ(list.FileName, path);
        EXPECT_EQ(list.FileFormat, lfGpx);
        // ClosePolygons is put back to true although the format keeps its old value.
        EXPECT_TRUE(list.ClosePolygons);
    }
}

TEST(CartogListLoad, TextLineTagIsIgnoredUnlessAccepted)
{
    FixtureFolder folder;
    const std::string path = folder.Write("lines.txt", std::string("# -b\n10.5\t45.25\n11.5\t46.0\n"));
    TCartogList list;
    list.LoadFromFile(path);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FileFormat, lfBoundaryData);
    EXPECT_TRUE(list.ClosePolygons);
    EXPECT_EQ(list.FileName, path);
}

TEST(CartogListLoad, MissingOrUnreadableFileLeavesNameEmptyAndListAlone)
{
    FixtureFolder folder;
    TCartogList list;
    // A good load first gives the list both a segment and a name, so the loop can show that a
    // failed load drops the name and keeps the segment.
    list.LoadFromFile(folder.Write("a.dat", OneRecord().Bytes()));
    ASSERT_EQ(list.Count(), 1);
    for (const std::string& name : {folder.Path("missing.dat"), folder.Path(""), std::string()}) {
        SCOPED_TRACE(name);
        list.LoadFromFile(name);
        EXPECT_EQ(list.Count(), 1);
        EXPECT_TRUE(list.FileName.empty());
    }
}

TEST(CartogListLoad, TagAndExtensionChooseTheReader)
{
    struct Case {
        const char* name;
        FixtureBytes bytes;
        std::uint8_t format;
        bool closePolygons;
        // False marks a load that stops early and so leaves FileName empty. Rows that leave it out
        // get true.
        bool whole = true;
    };
    // Four leading zero bytes decide first, so zero.gpx is still read as a shoreline file. After
    // that the last extension counts in any letter case, and whatever remains is boundary data.
    const Case cases[] = {
        {"b.dat", OneRecord(), lfBoundaryData, true},
        // A boundary file whose first record has no vertices starts with four
        // zero bytes, like a shoreline file.
        {"zero.dat", FixtureBytes().Record(0, {}).Record(0, {{1, 1}}), lfGshhs, false},
        // The track reader takes a boundary record for the XML it is not:
        // the load stops at once.
        {"t.gpx", OneRecord(), lfGpx, true, false},
        {"t.GPX", OneRecord(), lfGpx, true, false},
        {"t.Gpx", OneRecord(), lfGpx, true, false},
        {"zero.gpx", FixtureBytes().Zeros(8), lfGshhs, false},
        {"t.gpx.dat", OneRecord(), lfBoundaryData, true},
        {"gpx", OneRecord(), lfBoundaryData, true},
    };
    FixtureFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCartogList list;
        // None of the rows expects 99, so a format the load failed to set would show.
        list.FileFormat = 99;
        const std::string path = folder.Write(c.name, c.bytes.Bytes());
        list.LoadFromFile(path);
        EXPECT_EQ(list.FileFormat, c.format);
        EXPECT_EQ(list.ClosePolygons, c.closePolygons);
        EXPECT_EQ(list.FileName, c.whole ? path : "");
    }
}

TEST(CartogListLoad, ExtensionOfAFolderNameDoesNotCount)
{
    FixtureFolder folder;
    QDir(QString::fromStdString(folder.Path(""))).mkdir("tracks.gpx");
    // The only dot that could give an extension here belongs to the folder; the file name itself
    // has none, so the boundary reader must be chosen.
    const std::string path = folder.Write("tracks.gpx/route", OneRecord().Bytes());
    TCartogList list;
    list.FileFormat = 99;
    list.LoadFromFile(path);
    EXPECT_EQ(list.FileFormat, lfBoundaryData);
    EXPECT_EQ(list.Count(), 1);
}
