// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompressedTwin.h"
#include "NetCdfFixture.h"
#include "ProductFiles.h"
#include "ProductSequence.h"
#include "TempDir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorin;
namespace fs = std::filesystem;
namespace nf = ncfixture;

namespace {

// A raw product that is never opened by the sequence: the header and a
// little of the raster are enough to be known as one.
void WriteRaw(const std::string& path)
{
    WriteProduct(path, 4000);
}

// A small netCDF product of `variable`, with the file's own coverage when
// `start` is given.
void WriteNetCdf(const std::string& path, const std::string& variable, const std::string& start = {},
                 const std::string& end = {}, int mode = 0)
{
    // Eight equal values fill the 2 x 4 grid, since these tests look at a product's variable and
    // time and not at its cells.
    nf::File file = nf::Grid(2, 4, {variable, NC_FLOAT, {}, std::vector<double>(8, 0.5), {}});
    file.Mode = mode;
    // Both coverage attributes hang on `start`, so a call without it gives a file that can be
    // dated by its name alone, or not at all.
    if (!start.empty())
        file.Globals = {nf::Text("time_coverage_start", start), nf::Text("time_coverage_end", end)};
    nf::Write(path, file);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// `plain` compressed beside itself as plain.bz2, `plain` removed.
std::string Compress(const std::string& plain)
{
    // bzip2 removes the plain file once it has compressed it, so callers are left with the .bz2
    // alone. A failure throws because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    if (std::system(("bzip2 -1 -f '" + plain + "'").c_str()) != 0)
        throw std::runtime_error("bzip2 failed");
    return plain + ".bz2";
}

struct TRecorded : TLoadFeedback {
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};

// The .bz2's twin: a current one from a decompression, or one an hour older
// than the .bz2.
void WriteTwin(const std::string& compressed, bool current)
{
    const std::string twin = TwinPath(compressed);
    if (current) {
        TRecorded feedback;
        // The decompression itself leaves the twin on disk, so it is as current as the library
        // makes it.
        ResolveCompressedTwin(compressed, feedback);
        return;
    }
    WriteRaw(twin);
    // The time is set after the write, which would otherwise stamp the twin with the present and
    // make it newer than the .bz2.
    fs::last_write_time(twin, fs::last_write_time(compressed) - std::chrono::hours(1));
}

// Folders are dropped so that expected lists can be written without the temporary directory's
// path.
std::vector<std::string> NamesOf(const TProductSequence& sequence)
{
    std::vector<std::string> names;
    for (const TSequenceEntry& e : sequence.Entries)
        names.push_back(fs::path(e.Path).filename().string());
    return names;
}

bool HasNote(const TProductSequence& sequence, const std::string& start)
{
    // The text may stand anywhere in a note, so a test need not know what comes before the file
    // name.
    for (const std::string& note : sequence.Notes)
        if (note.find(start) != std::string::npos)
            return true;
    return false;
}

} // namespace

// A folder as an archive leaves it: raw products, a .bz2 beside its twin,
// netCDF products dated inside and by name, and what is not a product.
TEST(ProductSequence, AFolderGivesItsDatedProductsOfOneVariableInTimeOrder)
{
    TempDir dir;
    WriteRaw(dir.File("A2003032.L3m_DAY_CHL_chlor_a_9km"));
    WriteRaw(dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km"));
    WriteRaw(dir.File("A2003010.L3m_DAY_CHL_chlor_a_9km"));
    // The raw file of day 10 is gone after this, leaving a .bz2 and its twin, which must come out
    // as one entry under the .bz2's name.
    const std::string compressed = Compress(dir.File("A2003010.L3m_DAY_CHL_chlor_a_9km"));
    WriteTwin(compressed, true);
    WriteRaw(dir.File("A2003020.L3m_DAY_CHL_chlor_a_9km"));
    WriteTwin(Compress(dir.File("A2003020.L3m_DAY_CHL_chlor_a_9km")), false);
    // The name holds no date, so the day can only come from the coverage attributes; the next file
    // is the opposite case, with a date in its name and none inside.
    WriteNetCdf(dir.File("inside.nc"), "chlor_a", "2003-01-05T00:00:00.000Z", "2003-01-05T23:59:59.000Z");
    WriteNetCdf(dir.File("OCEAN.20030102.L3m.DAY.CHL.chlor_a.9km.nc"), "chlor_a", {}, {}, NC_NETCDF4);
    WriteNetCdf(dir.File("sea.nc"), "sst", "2003-01-03T00:00:00Z", "2003-01-03T23:59:59Z");
    WriteNetCdf(dir.File("undated.nc"), "chlor_a");
    WriteRaw(dir.File("A2003366.L3m_DAY_CHL_chlor_a_9km")); // 2003 has 365 days
    WriteText(dir.File("readme.txt"), "These are products.\n");
    // The first four bytes are the signature of a classic netCDF file, so this is a product that
    // fails to read and becomes a problem, while readme.txt only earns a note.
    WriteText(dir.File("damaged.nc"), std::string("CDF\x01", 4) + std::string(200, 'x'));
    // From here on come things to be passed over in silence: a hidden file, a folder with a
    // product's name, a product in a subfolder and a named pipe. Opening the pipe for reading
    // would block, as nothing writes to it.
    WriteRaw(dir.File(".A2003002.L3m_DAY_CHL_chlor_a_9km"));
    fs::create_directory(dir.File("A2003003.L3m_DAY_CHL_chlor_a_9km"));
    fs::create_directory(dir.File("older"));
    WriteRaw(dir.File("older/A2002001.L3m_DAY_CHL_chlor_a_9km"));
    ASSERT_EQ(::mkfifo(dir.File("A2003004.L3m_DAY_CHL_chlor_a_9km").c_str(), 0644), 0);

    TRecorded feedback;
    // No variable is asked for, so the earliest product, day 1 with chlor_a, decides it and sea.nc
    // is left out.
    const TProductSequence sequence = BuildSequence({dir.Path().string()}, {}, feedback);

    // The order is by day of the year whatever the format: 1, 2, 5, 10, 20 and 32, the last being
    // 1 February.
    EXPECT_EQ(NamesOf(sequence), (std::vector<std::string>{
                                     "A2003001.L3m_DAY_CHL_chlor_a_9km",
                                     "OCEAN.20030102.L3m.DAY.CHL.chlor_a.9km.nc",
                                     "inside.nc",
                                     "A2003010.L3m_DAY_CHL_chlor_a_9km.bz2",
                                     "A2003020.L3m_DAY_CHL_chlor_a_9km.bz2",
                                     "A2003032.L3m_DAY_CHL_chlor_a_9km",
                                 }));
    for (const TSequenceEntry& e : sequence.Entries) {
        SCOPED_TRACE(e.Path);
        EXPECT_EQ(fs::path(e.Path).parent_path(), dir.Path());
        EXPECT_EQ(e.Variable, "chlor_a");
    }
    // The count must hold before entries are indexed below, so a mismatch ends the test here.
    ASSERT_EQ(sequence.Entries.size(), 6u);
    EXPECT_EQ(IsoTimeText(sequence.Entries[2].Time.Start), "2003-01-05T00:00:00Z");
    EXPECT_EQ(sequence.Entries[2].Time.Source, TTimeSource::File);
    // This end comes from the name: day 010 is 10 January, and a daily product runs to the last
    // second of its day.
    EXPECT_EQ(IsoTimeText(sequence.Entries[3].Time.End), "2003-01-10T23:59:59Z");

    ASSERT_EQ(sequence.Problems.size(), 1u);
    EXPECT_EQ(fs::path(sequence.Problems[0].Path).filename(), "damaged.nc");
    EXPECT_NE(sequence.Problems[0].Message, "");
    EXPECT_NE(sequence.Problems[0].Reason, "");

    EXPECT_TRUE(HasNote(sequence, "sea.nc: variable sst, not chlor_a"));
    EXPECT_TRUE(HasNote(sequence, "undated.nc: no time"));
    EXPECT_TRUE(HasNote(sequence, "A2003366.L3m_DAY_CHL_chlor_a_9km: no time"));
    EXPECT_TRUE(HasNote(sequence, "readme.txt: not a product"));
    EXPECT_TRUE(HasNote(sequence, "A2003020.L3m_DAY_CHL_chlor_a_9km.hdf4: an out-of-date twin"));
    // The exact count shows that the current twin, the hidden file, the folders and the pipe left
    // no note.
    EXPECT_EQ(sequence.Notes.size(), 5u);
    // Building a sequence never leaves a twin behind.
    EXPECT_FALSE(fs::exists(dir.File("inside.nc.hdf4")));
}

TEST(ProductSequence, TheVariableIsTheOptionsElseTheFirstProductsInTimeOrder)
{
    TempDir dir;
    const std::string early = dir.File("early.nc"), late = dir.File("late.nc");
    const std::string raw = dir.File("A2003005.L3m_DAY_CHL_chlor_a_9km");
    WriteNetCdf(early, "sst", "2003-01-01T00:00:00Z", "2003-01-01T23:59:59Z");
    WriteNetCdf(late, "chlor_a", "2003-01-09T00:00:00Z", "2003-01-09T23:59:59Z");
    WriteRaw(raw);
    struct Case {
        std::string variable;
        std::vector<std::string> names;
        std::string note;
    };
    // In time order the files are early.nc (1 January, sst), the raw product (5 January) and
    // late.nc (9 January). An empty variable therefore settles on sst, though late.nc is given
    // first. Products of another variable become notes, not problems.
    const std::vector<Case> cases = {
        {"", {"early.nc"}, "late.nc: variable chlor_a, not sst"},
        {"chlor_a", {"A2003005.L3m_DAY_CHL_chlor_a_9km", "late.nc"}, "early.nc: variable sst, not chlor_a"},
        {"sst", {"early.nc"}, "A2003005.L3m_DAY_CHL_chlor_a_9km: variable chlor_a, not sst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("variable '" + c.variable + "'");
        TRecorded feedback;
        // Given in an order other than time's, which decides.
        const TProductSequence sequence = BuildSequence({late, raw, early}, {c.variable}, feedback);
        EXPECT_EQ(NamesOf(sequence), c.names);
        EXPECT_TRUE(HasNote(sequence, c.note));
        EXPECT_TRUE(sequence.Problems.empty());
    }
}

TEST(ProductSequence, GivenFilesThatFailAreProblemsAndTheRestStays)
{
    TempDir dir;
    const std::string good = dir.File("A2003001.L3m_DAY_CHL_chlor_a_9km");
    WriteRaw(good);
    const std::string text = dir.File("A2003002.L3m_DAY_CHL_chlor_a_9km");
    WriteText(text, "no product here\n");
    const std::string missing = dir.File("A2003003.L3m_DAY_CHL_chlor_a_9km");
    const std::string brokenBz2 = dir.File("A2003004.L3m_DAY_CHL_chlor_a_9km.bz2");
    // The text opens with a bzip2 signature but no compressed block follows, so the failure comes
    // from decompressing and not from the file's name.
    WriteText(brokenBz2, "BZh9 and then nothing of bzip2");
    TRecorded feedback;
    // The last argument is a folder that was never created; it has to be reported like a missing
    // file.
    const TProductSequence sequence = BuildSequence({missing, text, good, brokenBz2, dir.File("older")}, {}, feedback);
    EXPECT_EQ(NamesOf(sequence), std::vector<std::string>{"A2003001.L3m_DAY_CHL_chlor_a_9km"});
    std::vector<std::string> failed;
    for (const TSequenceProblem& p : sequence.Problems) {
        failed.push_back(fs::path(p.Path).filename().string());
        EXPECT_NE(p.Message, "") << p.Path;
    }
    // Problems keep the order in which the paths were given, with the good product between them
    // left out, and are not sorted by date.
    EXPECT_EQ(failed, (std::vector<std::string>{"A2003003.L3m_DAY_CHL_chlor_a_9km", "A2003002.L3m_DAY_CHL_chlor_a_9km",
                                                "A2003004.L3m_DAY_CHL_chlor_a_9km.bz2", "older"}));
}

// Equal starts are ordered by their ends, equal coverages by file name
// (never by folder).
TEST(ProductSequence, TiesAreBrokenByTheEndThenTheFileName)
{
    TempDir dir;
    fs::create_directory(dir.File("a"));
    fs::create_directory(dir.File("b"));
    const std::string month = dir.File("a/A20030012003031.L3m_MO_CHL_chlor_a_9km");
    // The two daily products have the same coverage, and their folders run against their names:
    // sorting by whole path would put a/B2003001 before b/A2003001.
    const std::string dayB = dir.File("a/B2003001.L3m_DAY_CHL_chlor_a_9km");
    const std::string dayA = dir.File("b/A2003001.L3m_DAY_CHL_chlor_a_9km");
    const std::string week = dir.File("b/A20030012003008.L3m_8D_CHL_chlor_a_9km");
    for (const std::string& path : {month, dayB, dayA, week})
        WriteRaw(path);
    TRecorded feedback;
    // All four start on 1 January and are given in exactly the reverse of the expected order, so a
    // sort that left ties as they came would fail. The ends then decide: 1 January for both days,
    // 8 January for the week, 31 January for the month.
    const TProductSequence sequence = BuildSequence({month, week, dayB, dayA}, {}, feedback);
    ASSERT_EQ(sequence.Entries.size(), 4u);
    const std::vector<std::string> paths = {sequence.Entries[0].Path, sequence.Entries[1].Path, sequence.Entries[2].Path,
                                            sequence.Entries[3].Path};
    EXPECT_EQ(paths, (std::vector<std::string>{dayA, dayB, week, month}));
}
