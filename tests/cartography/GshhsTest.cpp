// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "ZelCartography.h"
#include "ZelGSHHSdata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace quorin;

namespace {

struct Polygon {
    Polygon(std::uint8_t level, std::uint32_t area, std::vector<std::pair<double, double>> points,
            std::optional<std::int32_t> count = {})
        : level(level), area(area), points(std::move(points)), count(count)
    {
    }
    std::uint8_t level;
    std::uint32_t area;
    std::vector<std::pair<double, double>> points; // degrees
    // Lets a case write a count that disagrees with the points that follow, such as -1 or one far
    // beyond the end of the file.
    std::optional<std::int32_t> count;             // the point count written, when not the points'
};

struct Layout {
    // In bytes; the tests use 44, 40 and 36. The first 32 bytes are laid out alike in each, and
    // the length decides how many words follow them.
    int headerLength = 44;
    bool bigEndian = false;
    std::uint8_t version = 9;    // the byte after the level
    std::uint32_t word32 = 0;    // the word at offset 32
};

// Writes each polygon as a header of 32-bit words followed by its points. The byte order must be
// set before the first word, because it does not change bytes already written.
FixtureBytes ShorelineFile(const std::vector<Polygon>& polygons, const Layout& layout)
{
    FixtureBytes bytes;
    bytes.BigEndian(layout.bigEndian);
    std::int32_t id = 0;
    for (const Polygon& p : polygons) {
        bytes.I32(id++).I32(p.count.value_or(std::int32_t(p.points.size())));
        // The level sits in the lowest byte and the version in the next: level 1 with version 9 is
        // the word 0x0901.
        bytes.U32(std::uint32_t(p.level) | std::uint32_t(layout.version) << 8);
        // The four zero words take the place of the box, so the box edges the tests expect can
        // come from nowhere but the points. The area follows as word 7, at offset 28.
        bytes.I32(0).I32(0).I32(0).I32(0).U32(p.area);
        // Word 8 is at offset 32. A length of 36 adds that word alone, 40 adds one zero word after
        // it and 44 adds two.
        for (int word = 8; word * 4 < layout.headerLength; ++word)
            bytes.U32(word == 8 ? layout.word32 : 0);
        // Coordinates are written as whole millionths of a degree: -3.5 becomes -3500000.
        // Rounding, not truncating, keeps a value such as 48.1234 from ending up one unit off.
        for (auto [lon, lat] : p.points)
            bytes.I32(std::int32_t(std::lround(lon * 1e6))).I32(std::int32_t(std::lround(lat * 1e6)));
    }
    return bytes;
}

// Loads on construction, so a test can build the file, read it and index its segments in one
// statement. The stream is gone afterwards; the list stays.
struct Loaded {
    TCartogList list;
    explicit Loaded(const FixtureBytes& bytes)
    {
        TLineDataStream stream = bytes.Stream();
        list.LoadGshhs(stream);
    }
    const TLineSegment& operator[](int i) const { return *list.Items(i); }
};

// Longitudes climb by 0.001 degrees a point and latitudes cycle through seven values from -20.5 to
// -19. The last point does not repeat the first.
std::vector<std::pair<double, double>> Ring(int count, double lon0 = 10)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < count; ++i)
        points.push_back({lon0 + i * 0.001, -20.5 + (i % 7) * 0.25});
    return points;
}

} // namespace

TEST(ShorelineData, SwapRoutinesReverseEveryWord)
{
    EXPECT_EQ(SwapInt32(0x11223344u), 0x44332211u);
    std::uint32_t header[GshhsHeaderWords];
    for (int i = 0; i < GshhsHeaderWords; ++i)
        header[i] = 0x01000000u * std::uint32_t(i + 1);
    SwapGshhsHeader(header);
    for (int i = 0; i < GshhsHeaderWords; ++i)
        EXPECT_EQ(header[i], std::uint32_t(i + 1));
    std::uint32_t point[2] = {0xAABBCCDDu, 0x01020304u};
    SwapGshhsPoint(point);
    EXPECT_EQ(point[0], 0xDDCCBBAAu);
    EXPECT_EQ(point[1], 0x04030201u);
}

// Land, small and large lakes, islands in lakes and ponds, in every header
// length and both byte orders: the same polygons come out.
TEST(ShorelineData, LevelsAndLakeAreasInEveryHeaderLengthAndByteOrder)
{
    // Four of the seven must survive: the level 1 polygons, the lake of area 100 and the level 3
    // island. The lake of area 99 and the polygons of levels 4 and 7 are skipped, the last despite
    // their large areas, and what follows a skipped polygon must still be read from the right
    // place.
    const std::vector<Polygon> polygons = {
        {1, 5, Ring(1500)},
        {2, 99, Ring(4)},
        {2, 100, Ring(5)},
        {3, 1, Ring(6)},
        {4, 1000, Ring(7)},
        {7, 1000, Ring(2)},
        {1, 0, {{-3.5, 48.1234}, {-3.25, 48.5}}},
    };
    struct Case {
        const char* what;
        Layout layout;
    };
    // Version 7 or 9 means 44 bytes, even when the word at offset 32 is 3. With version 0 that
    // word decides: 3 stands for 40 bytes and 0 for 36. A wrong length would shift the reading of
    // all points and headers that follow.
    const Case cases[] = {
        {"44 bytes, version 7", {44, false, 7, 0}},
        {"44 bytes, version 9", {44, false, 9, 0}},
        {"44 bytes, version 7 wins over the 40-byte mark", {44, false, 7, 3}},
        {"40 bytes", {40, false, 0, 3}},
        {"36 bytes", {36, false, 0, 0}},
        {"44 bytes big-endian", {44, true, 9, 0}},
        {"40 bytes big-endian", {40, true, 0, 3}},
        {"36 bytes big-endian", {36, true, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l(ShorelineFile(polygons, c.layout));
        ASSERT_EQ(l.list.Count(), 4);
        EXPECT_EQ(l.list.MaxPoints, 1500);
        // The point counts of the survivors in file order, which also tell the polygons apart.
        const int counts[] = {1500, 5, 6, 2};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(l[i].PointCount, counts[i]);
            EXPECT_EQ(l[i].SegmentType, 1);
        }
        EXPECT_EQ(l[0].Points[1499].Lon, float(10 + 1499 * 0.001));
        EXPECT_EQ(l[3].Points[0].Lon, -3.5f);
        EXPECT_EQ(l[3].Points[0].Lat, 48.1234f);
        EXPECT_EQ(l[3].MinLon, -3.5f);
        EXPECT_EQ(l[3].MaxLon, -3.25f);
        EXPECT_EQ(l[3].MinLat, 48.1234f);
        EXPECT_EQ(l[3].MaxLat, 48.5f);
    }
}

TEST(ShorelineData, BoxEdgesEastOfTheDateLineComeBackButPointsDoNot)
{
    struct Case {
        double from, to;
        float minLon, maxLon;
    };
    // An edge above 180 loses 360: 350 and 370 become -10 and 10, and 180.5 becomes -179.5.
    // Exactly 180 stays as it is.
    const Case cases[] = {
        {350, 370, -10, 10},
        {170, 190, 170, -170},
        {-10, 10, -10, 10},
        {180, 180.5, 180, -179.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const Loaded l(ShorelineFile({{1, 0, {{c.from, 1}, {(c.from + c.to) / 2, 2}, {c.to, 3}}}}, {}));
        ASSERT_EQ(l.list.Count(), 1);
        EXPECT_EQ(l[0].MinLon, c.minLon);
        EXPECT_EQ(l[0].MaxLon, c.maxLon);
        EXPECT_EQ(l[0].Points[0].Lon, float(c.from));
        EXPECT_EQ(l[0].Points[2].Lon, float(c.to));
    }
}

TEST(ShorelineData, PolygonWithoutPointsIsASegmentWithoutVertices)
{
    const Loaded l(ShorelineFile({{1, 0, {}}, {1, 0, Ring(3)}}, {}));
    ASSERT_EQ(l.list.Count(), 2);
    EXPECT_EQ(l[0].PointCount, 0);
    // With no point to narrow it the box is inside out, its maximum far below its minimum. Both
    // numbers are 2 to the power 31 in size, which a float holds exactly.
    EXPECT_EQ(l[0].MaxLon, -2147483648.0f);
    EXPECT_EQ(l[0].MinLat, 2147483648.0f);
}

TEST(ShorelineData, ShortOrDamagedDataEndsTheReadingKeepingWhatCameBefore)
{
    // The two polygons take 44 + 3 * 8 = 68 and 44 + 4 * 8 = 76 bytes, 144 together.
    const FixtureBytes good = ShorelineFile({{1, 0, Ring(3)}, {1, 0, Ring(4)}}, {});
    struct Case {
        const char* what;
        FixtureBytes bytes;
        int count;
    };
    // Appends further polygons to a copy of the good file, so a count of 2 in a case means that
    // nothing after the good part was kept.
    auto then = [&](const std::vector<Polygon>& more) {
        FixtureBytes bytes = good;
        const FixtureBytes extra = ShorelineFile(more, {});
        for (std::uint8_t b : extra.Bytes())
            bytes.U8(b);
        return bytes;
    };
    // Cutting 32 + 10 bytes leaves 34 of the second header's 44. The count 0x20000000 times 8
    // bytes a point is 2 to the power 32, which is 0 in 32 bits: a skip reckoned that narrowly
    // would not move at all and would read on at the wrong place.
    const Case cases[] = {
        {"a file shorter than one full header", ShorelineFile({{1, 0, {}}}, {36, false, 0, 0}), 0},
        {"a header cut short", good.Truncated(good.Size() - 32 - 10), 1},
        {"the last polygon's points cut short", good.Truncated(good.Size() - 1), 1},
        {"a negative count on a skipped polygon", then({{4, 0, Ring(1), -1000}, {1, 0, Ring(2)}}), 2},
        {"a negative count on a wanted polygon", then({{1, 0, Ring(1), -1}, {1, 0, Ring(2)}}), 2},
        {"a count beyond the file on a wanted polygon", then({{1, 0, Ring(2), 0x7FFFFFFF}}), 2},
        {"a count beyond the file on a skipped polygon", then({{4, 0, Ring(2), 0x20000000}, {1, 0, Ring(2)}}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l(c.bytes);
        EXPECT_EQ(l.list.Count(), c.count);
        // The longest good polygon has 4 points, so a damaged count must not have raised the
        // maximum before it was rejected.
        EXPECT_LE(l.list.MaxPoints, 4);
    }
}
