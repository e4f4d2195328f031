// SPDX-License-Identifier: GPL-3.0-or-later
#include "FixtureBytes.h"
#include "LocaleGuard.h"
#include "ZelCartography.h"

#include <gtest/gtest.h>

using namespace quorin;

namespace {

using Polyline = std::vector<std::pair<float, float>>;

// Feeds the text to LoadTextLines as raw bytes, then copies each segment into plain longitude and
// latitude pairs that compare with ==. The caller keeps the list, so a test can go on to check
// segment boxes and list fields.
std::vector<Polyline> ReadLines(const std::string& text, TCartogList& list)
{
    TLineDataStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
    list.LoadTextLines(stream);
    std::vector<Polyline> lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TLineSegment& s = *list.Items(i);
        Polyline line;
        for (int j = 0; j < s.PointCount; ++j)
            line.push_back({s.Points[j].Lon, s.Points[j].Lat});
        lines.push_back(line);
    }
    return lines;
}

// Uses a list of its own for each call, so no segment from one case can turn up in the next.
std::vector<Polyline> ReadLines(const std::string& text)
{
    TCartogList list;
    return ReadLines(text, list);
}

} // namespace

TEST(TextLines, RunsOfDataLinesBetweenShortLines)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Polyline> lines;
    };
    // Length decides what separates: the 4 characters of the tag and the 3 of "1\t2" end a run,
    // while the 7 of "1.5\t2.5" make a vertex. A longer line that does not hold two numeric
    // columns is passed over without ending the run. Blanks are trimmed before columns are
    // counted, or the leading tab before 11.5 would make a third column.
    const Case cases[] = {
        {"two runs", "10.5\t45.25\n11.5\t46.0\n\n12.0\t47.0\n", {{{10.5f, 45.25f}, {11.5f, 46.0f}}, {{12.0f, 47.0f}}}},
        {"the tag alone separates", "# -b\n10.5\t45.25\n# -b\n12.0\t47.0", {{{10.5f, 45.25f}}, {{12.0f, 47.0f}}}},
        {"a longer tag line starts the first run", "# -b lines\n10.5\t45.25\n11.5\t46.0\n",
         {{{10.5f, 45.25f}, {11.5f, 46.0f}}}},
        {"a short data line separates and gives no vertex", "10.5\t45.25\n1\t2\n11.5\t46.0\n",
         {{{10.5f, 45.25f}}, {{11.5f, 46.0f}}}},
        {"three columns give no vertex but keep the run", "10.5\t45.25\n10.5\t45.25\t3\n11.5\t46.0\n",
         {{{10.5f, 45.25f}, {11.5f, 46.0f}}}},
        {"a line without a tab gives no vertex but keeps the run", "10.5\t45.25\n10.5 45.25\n11.5\t46.0\n",
         {{{10.5f, 45.25f}, {11.5f, 46.0f}}}},
        {"blanks around the latitude", "  10.5\t  45.25 \r\n\t11.5 \t46\r\n", {{{10.5f, 45.25f}, {11.5f, 46.0f}}}},
        {"a run without vertices adds nothing", "longitude\tlatitude\n\n1.5\t2.5\n", {{{1.5f, 2.5f}}}},
        {"separators only", "# -b\n\n  \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadLines(c.text), c.lines);
    }
}

TEST(TextLines, BoxCoversTheVerticesAsWritten)
{
    TCartogList list;
    const auto lines = ReadLines("170.0\t-5.5\n190.25\t3.0\n185.0\t-7.0\n", list);
    ASSERT_EQ(list.Count(), 1);
    const TLineSegment& s = *list.Items(0);
    EXPECT_EQ(s.SegmentType, 1);
    EXPECT_EQ(s.MinLon, 170.0f);
    EXPECT_EQ(s.MaxLon, 190.25f);
    EXPECT_EQ(s.MinLat, -7.0f);
    EXPECT_EQ(s.MaxLat, 3.0f);
    EXPECT_EQ(list.MaxPoints, 3);
}

// The same two lines are read under both locales. With a decimal comma both give a vertex; with a
// decimal point the second line gives none, yet the run goes on and still counts as one line.
TEST(TextLines, FullStopAlwaysReadsAndTheUsersSeparatorToo)
{
    const std::string text = "12.5\t-1.25\n12,5\t-1,25\n";
    {
        // Each guard has a block of its own, so the German one is gone before the English one is
        // made.
        LocaleGuard guard(QLocale(QLocale::German));
        EXPECT_EQ(ReadLines(text), (std::vector<Polyline>{{{12.5f, -1.25f}, {12.5f, -1.25f}}}));
    }
    {
        LocaleGuard guard(QLocale(QLocale::English));
        EXPECT_EQ(ReadLines(text), (std::vector<Polyline>{{{12.5f, -1.25f}}}));
    }
}

// A binary record is loaded first, before text lines are accepted, and the text file second. Two
// segments at the end show that the second load added to the list instead of replacing it.
TEST(TextLines, AcceptedTaggedFilesAreAddedAfterTheSegmentsHeld)
{
    FixtureFolder folder;
    const std::string path = folder.Write("lines.txt", std::string("# -b\n10.5\t45.25\n11.5\t46.0\n"));
    TCartogList list;
    list.LoadFromFile(folder.Write("b.dat", FixtureBytes().Record(0, {{1, 1}, {2, 2}}).Bytes()));
    list.AcceptTextLines = true;
    list.LoadFromFile(path);
    // The format, the closing flag and the file name describe the latest load, although the list
    // still holds the binary segment. Text lines stay open, so ClosePolygons must be off.
    EXPECT_EQ(list.FileFormat, lfTextLines);
    EXPECT_FALSE(list.ClosePolygons);
    EXPECT_EQ(list.FileName, path);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1)->PointCount, 2);
}
