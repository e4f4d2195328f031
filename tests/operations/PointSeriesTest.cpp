// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFixture.h"
#include "PointSeries.h"
#include "ProductError.h"
#include "ProductFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// A 2 x 4 global netCDF product whose every cell holds `value`.
void WriteNetCdf(const std::string& path, double value, int mode = NC_NETCDF4)
{
    nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, std::vector<double>(8, value), {}});
    file.Mode = mode;
    nf::Write(path, file);
}

std::string Damaged(const std::string& name)
{
    return std::string(QUORIN_SOURCE_DIR) + "/tests/formats/fixtures/" + name;
}

TSequenceEntry Entry(const std::string& path, int day)
{
    const std::int64_t start = 1041379200 + std::int64_t(day) * 86400; // 2003-01-01 onwards
    return {path, {start, start + 86399, TTimeSource::Name}, "chlor_a"};
}

class TProgressFeedback : public RecordingFeedback {
public:
    void Progress(double fraction) override { Fractions.push_back(fraction); }
    bool Cancelled() const override { return CancelAt >= 0 && Fractions.size() > std::size_t(CancelAt); }
    std::vector<double> Fractions;
    int CancelAt = -1;
};

} // namespace

// netCDF-4 products whose reads crash the library, among good ones and a
// classic one: each crash is that product's failure, named and explained,
// and the products after it are read by helpers started afresh, in order.
TEST(PointSeries, ProductsAfterACrashedReadAreStillRead)
{
    TempDir dir;
    std::vector<std::string> paths = {dir.File("a.nc"), Damaged("heap-size-flipped.nc"), dir.File("b.nc"),
                                      dir.File("classic.nc"), dir.File("damaged.nc"), dir.File("c.nc")};
    std::filesystem::copy_file(paths[1], paths[4]);
    WriteNetCdf(paths[0], 1.5);
    WriteNetCdf(paths[2], 2.5);
    WriteNetCdf(paths[3], 3.5, 0);
    WriteNetCdf(paths[5], 4.5);
    TProductSequence sequence;
    for (std::size_t i = 0; i < paths.size(); ++i)
        sequence.Entries.push_back(Entry(paths[i], int(i)));
    TProgressFeedback feedback;
    const TPointSeries series = ReadPointSeries(sequence, -80, -170, feedback);
    ASSERT_EQ(series.Values.size(), 4u);
    const std::vector<std::pair<std::string, float>> expected = {{paths[0], 1.5f}, {paths[2], 2.5f}, {paths[3], 3.5f}, {paths[5], 4.5f}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(series.Values[i].Entry.Path, expected[i].first);
        EXPECT_TRUE(series.Values[i].Inside);
        EXPECT_EQ(series.Values[i].CellLatitude, -45);
        EXPECT_EQ(series.Values[i].CellLongitude, -135);
        EXPECT_EQ(series.Values[i].Value, expected[i].second);
    }
    ASSERT_EQ(series.Failures.size(), 2u);
    for (const TSeriesFailure& failure : series.Failures) {
        SCOPED_TRACE(failure.Path);
        EXPECT_EQ(failure.Message.rfind("The file is damaged: the netCDF library crashed", 0), 0u) << failure.Message;
    }
    // Progress from product to product, to the end.
    ASSERT_FALSE(feedback.Fractions.empty());
    EXPECT_TRUE(std::is_sorted(feedback.Fractions.begin(), feedback.Fractions.end()));
    EXPECT_EQ(feedback.Fractions.back(), 1.0);
}

// The CSV as --series prints it: a missing value empty, a point outside a
// grid without its cell.
TEST(PointSeries, CsvRowsForAValueAMissingValueAndAPointOutside)
{
    TPointSeries series;
    series.Values.push_back({Entry("a.nc", 0), true, 45, -135, 0.25f});
    series.Values.push_back({Entry("b.nc", 1), true, -45.125, 1.0 / 3, std::nullopt});
    series.Values.push_back({Entry("c.nc", 2), false, 0, 0, std::nullopt});
    std::ostringstream out;
    WritePointSeriesCsv(series, out);
    EXPECT_EQ(out.str(), "time_start,time_end,file,latitude,longitude,value\n"
                         "2003-01-01T00:00:00Z,2003-01-01T23:59:59Z,a.nc,45,-135,0.25\n"
                         "2003-01-02T00:00:00Z,2003-01-02T23:59:59Z,b.nc,-45.125,0.333333333,\n"
                         "2003-01-03T00:00:00Z,2003-01-03T23:59:59Z,c.nc,,,\n");
}

// A file name with a comma, a double quote, CR or LF stays one field of one
// row: quoted, its double quotes doubled, as RFC 4180 has it.
TEST(PointSeries, AFileNameIsQuotedWhenItWouldBreakTheRow)
{
    struct Case {
        const char* name;
        std::string file;
        std::string field;
    };
    const std::vector<Case> cases = {
        {"plain", "/data/a.nc", "/data/a.nc"},
        {"comma", "/data/a,b.nc", "\"/data/a,b.nc\""},
        {"double quote", "/data/say \"hi\".nc", "\"/data/say \"\"hi\"\".nc\""},
        {"line feed", "/data/a\nb.nc", "\"/data/a\nb.nc\""},
        {"carriage return", "/data/a\rb.nc", "\"/data/a\rb.nc\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        WritePointSeriesRow({Entry(c.file, 0), true, 45, -135, 0.25f}, out);
        EXPECT_EQ(out.str(), "2003-01-01T00:00:00Z,2003-01-01T23:59:59Z," + c.field + ",45,-135,0.25\n");
    }
}

TEST(PointSeries, ACancelStopsTheSeries)
{
    TempDir dir;
    TProductSequence sequence;
    for (int day = 0; day < 6; ++day) {
        const std::string path = dir.File("p" + std::to_string(day) + ".nc");
        WriteNetCdf(path, day);
        sequence.Entries.push_back(Entry(path, day));
    }
    TProgressFeedback feedback;
    feedback.CancelAt = 2;
    EXPECT_THROW(ReadPointSeries(sequence, 0, 0, feedback), ELoadCancelled);
    EXPECT_LE(feedback.Fractions.size(), 4u);
}
