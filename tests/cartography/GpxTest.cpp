// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "LocaleGuard.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

#include <utility>

namespace quorin {
bool operator==(const TLonLat& a, const TLonLat& b) { return a.Lon == b.Lon && a.Lat == b.Lat; }
void PrintTo(const TLonLat& p, std::ostream* os) { *os << "(" << p.Lon << ", " << p.Lat << ")"; }
} // namespace quorin

using namespace quorin;

namespace {

using Track = std::vector<TLonLat>;

std::vector<Track> TracksOf(const TCartogList& list, int from = 0)
{
    std::vector<Track> tracks;
    for (int i = from; i < list.Count(); ++i) {
        const TLineSegment& s = *list.Items(i);
        tracks.emplace_back(s.Points.get(), s.Points.get() + s.PointCount);
    }
    return tracks;
}

std::vector<Track> ReadTracks(const std::string& text)
{
    TCartogList list;
    TLineDataStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    list.LoadGpx(stream);
    return TracksOf(list);
}

const std::string GpsbabelTrack = std::string(QUORIN_SOURCE_DIR) + "/tests/cartography/fixtures/gpsbabel-track.gpx";

} // namespace

TEST(TrackFile, FileWrittenByAGpsToolGivesOneSegmentPerTrackSegment)
{
    TCartogList list;
    list.LoadFromFile(GpsbabelTrack);
    EXPECT_EQ(list.FileName, GpsbabelTrack);
    EXPECT_EQ(list.FileFormat, lfGpx);
    EXPECT_TRUE(list.ClosePolygons);
    EXPECT_EQ(list.MaxPoints, 5);
    const auto tracks = TracksOf(list);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0], (Track{{-3.5f, 48.1234f}, {-3.4912f, 48.1301f}, {-3.4801f, 48.1377f}}));
    ASSERT_EQ(tracks[1].size(), 5u);
    EXPECT_EQ(tracks[1][1], (TLonLat{-179.95f, -16.81f}));
    const TLineSegment& second = *list.Items(1);
    EXPECT_EQ(second.SegmentType, 1);
    EXPECT_EQ(second.MinLon, -179.95f);
    EXPECT_EQ(second.MaxLon, 179.9f);
    EXPECT_EQ(second.MinLat, -16.87f);
    EXPECT_EQ(second.MaxLat, -16.8f);
}

TEST(TrackFile, TracksAreAddedAfterTheSegmentsAlreadyHeld)
{
    FixtureFolder folder;
    TCartogList list;
    list.LoadFromFile(folder.Write("b.dat", FixtureBytes().Record(0, {{1, 1}, {2, 2}}).Bytes()));
    list.LoadFromFile(GpsbabelTrack);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->PointCount, 2);
    EXPECT_EQ(list.Items(2)->PointCount, 5);
}

TEST(TrackFile, LineScannerCases)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Track> tracks;
    };
    const std::string value98 = "1." + std::string(96, '5');
    const std::string value99 = "1." + std::string(97, '5');
    const Case cases[] = {
        {"upper and mixed case markup",
         "<GPX>\n<TRK><TRKSEG>\n<TRKSEG>\n<TRKPT LAT=\"1.5\" LON=\"2.5\">\n<TrkPt Lon=\"3\" lAt=\"4E1\"/>\n</TRKSEG>\n</GPX>\n",
         {{{2.5f, 1.5f}, {3.0f, 40.0f}}}},
        {"attributes in either order, spaces and tabs around the lines",
         "  <trkseg>\t\n\t<trkpt lon=\"-3.5\" ele=\"2\" lat=\"48.1234\"></trkpt>  \n </trkseg> \n",
         {{{-3.5f, 48.1234f}}}},
        {"a point on the line that opens the segment is not seen",
         "<trkseg><trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"3\" lon=\"4\"/>\n</trkseg>\n", {}},
        {"lat and lon on two lines give no point",
         "<trkseg>\n<trkpt lat=\"1\"\n lon=\"2\"/>\n<trkpt lat=\"3\" lon=\"4\"/>\n</trkseg>\n", {{{4, 3}}}},
        {"a missing attribute or closing quote gives no point",
         "<trkseg>\n<trkpt lat=\"1\"/>\n<trkpt lat=\"1\" lon=\"2/>\n<trkpt lat=1 lon=\"2\"/>\n<trkpt lat=\"5\" lon=\"6\"/>\n</trkseg>\n",
         {{{6, 5}}}},
        {"a decimal comma or other text gives no point",
         "<trkseg>\n<trkpt lat=\"48,5\" lon=\"2\"/>\n<trkpt lat=\"1\" lon=\"east\"/>\n<trkpt lat=\"\" lon=\"2\"/>\n"
         "<trkpt lat=\"7\" lon=\"8\"/>\n</trkseg>\n",
         {{{8, 7}}}},
        {"values of up to 98 characters",
         "<trkseg>\n<trkpt lat=\"" + value98 + "\" lon=\"1\"/>\n<trkpt lat=\"" + value99 + "\" lon=\"1\"/>\n</trkseg>\n",
         {{{1, 1.5555556f}}}},
        {"a segment without valid points adds nothing",
         "<trkseg>\n<trkpt lat=\"x\" lon=\"1\"/>\n</trkseg>\n<trkseg>\n<trkpt lat=\"2\" lon=\"3\"/>\n</trkseg>\n",
         {{{3, 2}}}},
        {"an unfinished last segment is dropped",
         "<trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n</trkseg>\n<trkseg>\n<trkpt lat=\"3\" lon=\"4\"/>\n", {{{2, 1}}}},
        {"an opening tag on the last line", "<trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n</trkseg>\n<trkseg>", {{{2, 1}}}},
        {"carriage returns alone end lines", "<trkseg>\r<trkpt lat=\"1\" lon=\"2\"/>\r</trkseg>", {{{2, 1}}}},
        {"waypoints and route points are not read",
         "<wpt lat=\"1\" lon=\"2\"/>\n<rte>\n<rtept lat=\"1\" lon=\"2\"/>\n</rte>\n", {}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTracks(c.text), c.tracks);
    }
}

TEST(TrackFile, BoxEdgesEastOfTheDateLineComeBack)
{
    TCartogList list;
    const std::string text = "<trkseg>\n<trkpt lat=\"1\" lon=\"170\"/>\n<trkpt lat=\"2\" lon=\"190\"/>\n</trkseg>\n";
    TLineDataStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    list.LoadGpx(stream);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->MinLon, 170.0f);
    EXPECT_EQ(list.Items(0)->MaxLon, -170.0f);
    EXPECT_EQ(list.Items(0)->Points[1].Lon, 190.0f);
}

TEST(TrackFile, ByteOrderMarksSelectTheEncoding)
{
    const std::u16string text = u"<trkseg>\r\n<trkpt lat=\"1.25\" lon=\"2\"/>\r\n</trkseg>\r\n";
    FixtureBytes little, big;
    little.U8(0xFF).U8(0xFE);
    big.U8(0xFE).U8(0xFF);
    for (char16_t c : text) {
        little.U8(std::uint8_t(c)).U8(std::uint8_t(c >> 8));
        big.U8(std::uint8_t(c >> 8)).U8(std::uint8_t(c));
    }
    const FixtureBytes utf8 = FixtureBytes().U8(0xEF).U8(0xBB).U8(0xBF).Text("<trkseg>\n<trkpt lat=\"1.25\" lon=\"2\"/>\n</trkseg>\n");
    for (const FixtureBytes* bytes : {&std::as_const(little), &std::as_const(big), &utf8}) {
        TCartogList list;
        TLineDataStream stream = bytes->Stream();
        list.LoadGpx(stream);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Points[0].Lat, 1.25f);
    }
}

TEST(TrackFile, PointsReadTheSameInACommaLocaleWhichStaysSet)
{
    LocaleGuard guard(QLocale(QLocale::German));
    TCartogList list;
    list.LoadFromFile(GpsbabelTrack);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Points[0].Lat, 48.1234f);
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}
