// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "LocaleGuard.h"
#include "StreamedXml.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

#include <utility>

namespace quorin {
// Stands in the namespace of TLonLat so that argument-dependent lookup finds it when vectors of
// points are compared. The comparison is exact, with no tolerance, so expected values must be
// floats that match to the last bit.
bool operator==(const TLonLat& a, const TLonLat& b) { return a.Lon == b.Lon && a.Lat == b.Lat; }
// GoogleTest finds this by the same lookup and prints a failed point as (lon, lat) instead of its
// raw bytes.
void PrintTo(const TLonLat& p, std::ostream* os) { *os << "(" << p.Lon << ", " << p.Lat << ")"; }
} // namespace quorin

using namespace quorin;

namespace {

using Track = std::vector<TLonLat>;

// Copies the points out of the list as plain vectors, so that whole results can be compared with
// one EXPECT_EQ. Segments before index from are left out.
std::vector<Track> TracksOf(const TCartogList& list, int from = 0)
{
    std::vector<Track> tracks;
    for (int i = from; i < list.Count(); ++i) {
        const TLineSegment& s = *list.Items(i);
        // The pointer pair is a half-open range, so a segment with a PointCount of 0 becomes an
        // empty track.
        tracks.emplace_back(s.Points.get(), s.Points.get() + s.PointCount);
    }
    return tracks;
}

// Loads into a fresh list and catches nothing: an exception from LoadGpx ends the calling test as
// a failure.
std::vector<Track> ReadTracks(const std::string& text)
{
    TCartogList list;
    TLineDataStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    list.LoadGpx(stream);
    return TracksOf(list);
}

// Built on the source folder given at compile time, so the tests find the fixture from whatever
// working directory they are run in.
const std::string GpsbabelTrack = std::string(QUORIN_SOURCE_DIR) + "/tests/cartography/fixtures/gpsbabel-track.gpx";

} // namespace

TEST(TrackFile, FileWrittenByAGpsToolGivesOneSegmentPerTrackSegment)
{
    TCartogList list;
    list.LoadFromFile(GpsbabelTrack);
    EXPECT_EQ(list.FileName, GpsbabelTrack);
    EXPECT_EQ(list.FileFormat, lfGpx);
    EXPECT_TRUE(list.ClosePolygons);
    // The point count of the longest segment: the two here hold 3 and 5 points.
    EXPECT_EQ(list.MaxPoints, 5);
    const auto tracks = TracksOf(list);
    // Stops the test on a wrong count, since the lines below index both tracks.
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0], (Track{{-3.5f, 48.1234f}, {-3.4912f, 48.1301f}, {-3.4801f, 48.1377f}}));
    ASSERT_EQ(tracks[1].size(), 5u);
    EXPECT_EQ(tracks[1][1], (TLonLat{-179.95f, -16.81f}));
    const TLineSegment& second = *list.Items(1);
    EXPECT_EQ(second.SegmentType, 1);
    // The box is the plain minimum and maximum of the longitudes, also for points on both sides of
    // the 180 degree meridian: it runs from -179.95 to 179.9, not the short way round.
    EXPECT_EQ(second.MinLon, -179.95f);
    EXPECT_EQ(second.MaxLon, 179.9f);
    EXPECT_EQ(second.MinLat, -16.87f);
    EXPECT_EQ(second.MaxLat, -16.8f);
}

TEST(TrackFile, TracksAreAddedAfterTheSegmentsAlreadyHeld)
{
    FixtureFolder folder;
    TCartogList list;
    // One boundary record gives one segment of two points. The track file then adds its two at
    // indexes 1 and 2, which makes three.
    list.LoadFromFile(folder.Write("b.dat", FixtureBytes().Record(0, {{1, 1}, {2, 2}}).Bytes()));
    list.LoadFromFile(GpsbabelTrack);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0)->PointCount, 2);
    EXPECT_EQ(list.Items(2)->PointCount, 5);
}

// Track files are XML: what counts is the markup, however it is laid out.
TEST(TrackFile, XmlLayoutCases)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Track> tracks;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The texts mostly write lat before lon, while the expected points are {lon, lat}: lat="1"
    // lon="2" must come out as {2, 1}. Each inner brace is one segment, in document order, whether
    // it came from a track segment or a route. Numbers follow the dot notation with blanks around
    // them allowed, so " 7 " is 7 and "8e0" is 8, but "48,5" drops its point while the others in
    // the segment stay.
    const Case cases[] = {
        {"a whole file on one line",
         "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" "
         "lon=\"4\"><ele>5</ele></trkpt></trkseg><trkseg><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk></gpx>",
         {{{2, 1}, {4, 3}}, {{6, 5}}}},
        {"one element a line, points with children",
         head + "<gpx>\n <trk>\n  <name>a</name>\n  <trkseg>\n   <trkpt lat=\"48.1234\" lon=\"-3.5\">\n"
                "    <ele>12.5</ele>\n    <time>2024-05-01T10:00:00Z</time>\n   </trkpt>\n  </trkseg>\n </trk>\n</gpx>\n",
         {{{-3.5f, 48.1234f}}}},
        {"markup broken over lines anywhere, carriage returns alone",
         "<gpx\r><trk\n><trkseg\n>\n<trkpt\n lat\n=\n\"1\"\r\n\tlon=\"2\"\n/><trkpt lon='4'\nlat='3'></trkpt\n></trkseg></trk></gpx\n>",
         {{{2, 1}, {4, 3}}}},
        {"attributes in either order, single or double quotes, among others",
         "<gpx><trk><trkseg><trkpt ele='1' lon='2.5' lat=\"-1.5\"/><trkpt lat='7' x=\"y\" lon=\"8\"/></trkseg></trk></gpx>",
         {{{2.5f, -1.5f}, {8, 7}}}},
        {"a route is a line of its own, beside the track's segments",
         "<gpx><rte><name>r</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"3\" lon=\"4\"/></rte>"
         "<trk><trkseg><trkpt lat=\"5\" lon=\"6\"/></trkseg></trk><rte><rtept lat=\"7\" lon=\"8\"/></rte></gpx>",
         {{{2, 1}, {4, 3}}, {{6, 5}}, {{8, 7}}}},
        {"a default namespace and a prefixed one",
         "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
         "<g:rte xmlns:g=\"http://www.topografix.com/GPX/1/0\"><g:rtept lat=\"3\" lon=\"4\"/></g:rte></gpx>",
         {{{2, 1}}, {{4, 3}}}},
        {"points in extensions, attributes of another namespace, and waypoints do not count",
         "<gpx xmlns:x=\"urn:x\"><wpt lat=\"9\" lon=\"9\"/><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions>"
         "<x:trkseg><x:trkpt lat=\"9\" lon=\"9\"/></x:trkseg></extensions></trkpt><trkpt x:lat=\"9\" lon=\"9\"/>"
         "</trkseg><extensions><trkpt lat=\"9\" lon=\"9\"/></extensions></trk><trkpt lat=\"9\" lon=\"9\"/></gpx>",
         {{{2, 1}}}},
        {"comments, CDATA, processing instructions and entities hold no markup",
         "<!DOCTYPE gpx><gpx><!-- <trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg> --><trk><name>A &amp; B &lt;trkseg&gt;"
         "<![CDATA[<trkseg><trkpt lat=\"9\" lon=\"9\"/></trkseg>]]></name><?note <trkpt lat=\"9\" lon=\"9\"/>?><trkseg>"
         "<trkpt lat=\"&#49;.5\" lon=\"2\"/></trkseg></trk></gpx>",
         {{{2, 1.5f}}}},
        {"markup in another letter case is another element",
         "<gpx><TRK><TRKSEG><TRKPT LAT=\"1\" LON=\"2\"/></TRKSEG></TRK><trk><trkseg><trkpt lat=\"3\" lon=\"4\"/>"
         "<trkpt LAT=\"5\" lon=\"6\"/></trkseg></trk></gpx>",
         {{{4, 3}}}},
        {"a point without a number is left out",
         "<gpx><trk><trkseg><trkpt lat=\"48,5\" lon=\"2\"/><trkpt lat=\"1\" lon=\"east\"/><trkpt lat=\"\" lon=\"2\"/>"
         "<trkpt lat=\"2\"/><trkpt lat=\" 7 \" lon=\"8e0\"/></trkseg></trk></gpx>",
         {{{8, 7}}}},
        {"an empty track segment, route or track adds nothing",
         "<gpx><trk><trkseg/><trkseg></trkseg><trkseg><trkpt lat=\"x\" lon=\"1\"/></trkseg></trk><trk/><rte></rte>"
         "<trk><trkseg><trkpt lat=\"2\" lon=\"3\"/></trkseg></trk></gpx>",
         {{{3, 2}}}},
        {"a document without a line", head + "<gpx version=\"1.1\"/>\n", {}},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message below, as the checks share one line for the whole
        // table.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTracks(c.text), c.tracks);
    }
}

// Text that breaks the rules of XML raises, saying where; the lines that
// ended before it stay, the one it breaks off in is dropped.
TEST(TrackFile, TextThatIsNotXmlRaisesWithItsPlace)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Track> tracks;
        // The start of the reason's text, naming the line; the column is left open.
        const char* where;
    };
    const std::string first = "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg>\n";
    const Case cases[] = {
        {"a file cut short in a segment", first + "<trkseg><trkpt lat=\"3\" lon=\"4\"/>\n", {{{2, 1}}}, "line 3"},
        {"a file cut short in a tag", first + "<trkseg><trkpt lat=\"3\" lo", {{{2, 1}}}, "line 2"},
        {"an end tag that does not match", first + "<trkseg><trkpt lat=\"3\" lon=\"4\"/></trk>\n", {{{2, 1}}},
         "line 2"},
        {"an attribute without quotes", first + "\n\n<trkseg><trkpt lat=3 lon=\"4\"/>", {{{2, 1}}}, "line 4"},
        {"an unknown entity", "<gpx><name>&nbsp;</name></gpx>", {}, "line 1"},
        {"two root elements", "<gpx/><gpx/>", {}, "line 1"},
        {"no markup at all", "lon\tlat\n1\t2\n", {}, "line 1"},
        {"an empty file", "", {}, "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the try block, so that the segments kept can still be examined after
        // the exception.
        TCartogList list;
        TLineDataStream stream(std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        try {
            list.LoadGpx(stream);
            // Reached when nothing was thrown. It records a failure without leaving the test, so
            // the comparison of tracks and the later cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const EXmlNotWellFormed& e) {
            EXPECT_STREQ(e.what(), "The file is not well-formed XML");
            try {
                // The outer exception carries the general message and the parser's own reason is
                // nested in it. This call throws that reason for the inner handler, or simply
                // returns if nothing is nested, which the next line reports.
                std::rethrow_if_nested(e);
                ADD_FAILURE() << "no reason";
            } catch (const std::runtime_error& reason) {
                EXPECT_EQ(std::string(reason.what()).rfind(std::string(c.where) + ", column ", 0), 0u) << reason.what();
            }
        }
        // Here the segment that ended before the break must be present and the one it broke off in
        // must not.
        EXPECT_EQ(TracksOf(list), c.tracks);
    }
}

// Read through the file's window a block at a time: a file far larger than
// a block, laid out on one line, gives every point, with blocks ending in
// the middle of tags and values.
TEST(TrackFile, FileLargerThanABlockOnOneLine)
{
    std::string text = "<gpx><trk><trkseg>";
    Track expected;
    // Grows until the text spans at least three blocks, so the reader has to refill several times
    // within one line.
    for (int i = 0; text.size() < 3 * TStreamedXml::BlockSize; ++i) {
        // Latitudes run from -85 to 84 and longitudes from -179 to 179 in whole degrees, which a
        // float holds exactly. As the cycles of 170 and 359 have no common factor, a pair comes
        // back after 61030 points, so a point lost or doubled at a block edge shows up as a
        // mismatch.
        const float lat = float(i % 170) - 85, lon = float(i % 359) - 179;
        // The elevation is the running number, whose growing width adds to the shifting of tags
        // against the block edges.
        text += "<trkpt lat=\"" + std::to_string(int(lat)) + "\" lon=\"" + std::to_string(int(lon)) + "\"><ele>" +
                std::to_string(i) + "</ele></trkpt>";
        expected.push_back({lon, lat});
    }
    text += "</trkseg></trk></gpx>";
    FixtureFolder folder;
    TCartogList list;
    list.LoadFromFile(folder.Write("long.gpx", text));
    EXPECT_EQ(list.FileName, folder.Path("long.gpx"));
    EXPECT_EQ(list.LoadFailure(), "");
    // Compares with a list of exactly one track: the block edges must not split the segment.
    EXPECT_EQ(TracksOf(list), std::vector<Track>{expected});
    EXPECT_EQ(list.MaxPoints, std::int32_t(expected.size()));
}

// LoadFromFile raises nothing: the list keeps what was read, and the
// failure's words with the place are there for the person.
TEST(TrackFile, LoadFromFileKeepsWhereTheXmlBreaks)
{
    FixtureFolder folder;
    const std::string path =
        folder.Write("cut.gpx", std::string("<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg>\n<trkseg>\n"));
    TCartogList list;
    list.LoadFromFile(path);
    EXPECT_TRUE(list.StoppedShort());
    // A load that stops short leaves no file name, although the segment read before the break
    // stays in the list.
    EXPECT_EQ(list.FileName, "");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.LoadFailure().rfind("The file is not well-formed XML: line 3, column ", 0), 0u) << list.LoadFailure();
    // A later load that succeeds must clear both the flag and the message of the failed one.
    list.LoadFromFile(GpsbabelTrack);
    EXPECT_FALSE(list.StoppedShort());
    EXPECT_EQ(list.LoadFailure(), "");
}

TEST(TrackFile, BoxEdgesEastOfTheDateLineComeBack)
{
    TCartogList list;
    // There is no gpx element here: a trkseg as the root is read as well.
    const std::string text = "<trkseg>\n<trkpt lat=\"1\" lon=\"170\"/>\n<trkpt lat=\"2\" lon=\"190\"/>\n</trkseg>\n";
    TLineDataStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    list.LoadGpx(stream);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->MinLon, 170.0f);
    // The eastern edge of 190 comes back as 190 - 360 = -170, so MaxLon is smaller than MinLon for
    // a box across the date line. The point itself keeps its 190, as checked below.
    EXPECT_EQ(list.Items(0)->MaxLon, -170.0f);
    EXPECT_EQ(list.Items(0)->Points[1].Lon, 190.0f);
}

TEST(TrackFile, ByteOrderMarkOrDeclarationSelectsTheEncoding)
{
    // Plain ASCII, so each UTF-16 unit is the character's code with a zero high byte.
    const std::u16string text = u"<trkseg>\r\n<trkpt lat=\"1.25\" lon=\"2\"/>\r\n</trkseg>\r\n";
    FixtureBytes little, big;
    // The byte order mark U+FEFF in both orders: FF FE announces little-endian and FE FF
    // big-endian. It must come before the text.
    little.U8(0xFF).U8(0xFE);
    big.U8(0xFE).U8(0xFF);
    for (char16_t c : text) {
        // The character '<', 0x3C, becomes 3C 00 here and 00 3C in the big-endian copy.
        little.U8(std::uint8_t(c)).U8(std::uint8_t(c >> 8));
        big.U8(std::uint8_t(c >> 8)).U8(std::uint8_t(c));
    }
    const FixtureBytes utf8 = FixtureBytes().U8(0xEF).U8(0xBB).U8(0xBF).Text("<trkseg>\n<trkpt lat=\"1.25\" lon=\"2\"/>\n</trkseg>\n");
    // Without a mark, the declaration names the encoding: a Latin-1 name.
    const FixtureBytes latin1 = FixtureBytes()
                                    .Text("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<trkseg><name>")
                                    .U8(0xE9)
                                    .Text("</name><trkpt lat=\"1.25\" lon=\"2\"/></trkseg>");
    // The as_const calls give the four pointers one type, without which the braced list could not
    // be deduced.
    for (const FixtureBytes* bytes : {&std::as_const(little), &std::as_const(big), &utf8, &latin1}) {
        TCartogList list;
        TLineDataStream stream = bytes->Stream();
        // In the Latin-1 fixture the byte E9 is followed by '<', which is not valid UTF-8, so that
        // text loads only if its declaration is obeyed.
        list.LoadGpx(stream);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0)->Points[0].Lat, 1.25f);
    }
}

TEST(TrackFile, PointsReadTheSameInACommaLocaleWhichStaysSet)
{
    // The default locale now writes a decimal comma, while the file has dots: a locale-aware
    // conversion of "48.1234" would fail or give another number.
    LocaleGuard guard(QLocale(QLocale::German));
    TCartogList list;
    list.LoadFromFile(GpsbabelTrack);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Points[0].Lat, 48.1234f);
    // The load must not get its dots by changing the default locale and leaving it changed.
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
}
