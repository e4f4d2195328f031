// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductTime.h"
#include "ProductModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quorin;

namespace {

struct TNameRow {
    std::string Name;
    // Empty: the name gives no time.
    std::string Start, End;
};

std::string Text(const std::optional<TTimeCoverage>& coverage, bool start)
{
    if (!coverage)
        return "";
    return IsoTimeText(start ? coverage->Start : coverage->End);
}

} // namespace

TEST(ProductTime, NamesOfTheArchiveGiveTheirDays)
{
    const std::vector<TNameRow> rows = {
        // Day of the year, one day and a span, any sensor letter.
        {"A2003182.L3m_DAY_CHL_chlor_a_9km", "2003-07-01T00:00:00Z", "2003-07-01T23:59:59Z"},
        {"A20031822003212.L3m_MO_CHL_chlor_a_4km.bz2", "2003-07-01T00:00:00Z", "2003-07-31T23:59:59Z"},
        {"S19980011998031.L3m_MO_CHLO_9", "1998-01-01T00:00:00Z", "1998-01-31T23:59:59Z"},
        {"T20031892003196.L3m_8D_CHL_chlor_a_9km.hdf4", "2003-07-08T00:00:00Z", "2003-07-15T23:59:59Z"},
        {"/data/2004/A20040012004366.L3m_YR_CHL_chlor_a_9km", "2004-01-01T00:00:00Z", "2004-12-31T23:59:59Z"},
        {"A2004060.L3m_DAY_CHL_chlor_a_9km", "2004-02-29T00:00:00Z", "2004-02-29T23:59:59Z"},
        // A century year is a leap year only when it divides by 400.
        {"A2000366.L3m_DAY_CHL_chlor_a_9km", "2000-12-31T00:00:00Z", "2000-12-31T23:59:59Z"},
        // Calendar dates after the sensor's name.
        {"AQUA_MODIS.20030701.L3m.DAY.CHL.chlor_a.9km.nc", "2003-07-01T00:00:00Z", "2003-07-01T23:59:59Z"},
        {"AQUA_MODIS.20030701_20030731.L3m.MO.CHL.chlor_a.4km.nc", "2003-07-01T00:00:00Z",
         "2003-07-31T23:59:59Z"},
        {"SNPP_VIIRS.20200229_20200307.L3m.8D.CHL.chlor_a.9km.nc.bz2", "2020-02-29T00:00:00Z",
         "2020-03-07T23:59:59Z"},
        // The newer missions' names: a version, a suite, with or without
        // the product's own token, near-real-time ones.
        {"PACE_OCI.20240601_20240630.L3m.MO.RRS.V3_1.Rrs.4km.nc", "2024-06-01T00:00:00Z", "2024-06-30T23:59:59Z"},
        {"PACE_OCI.20240601_20240630.L3m.MO.RRS.V3_1.4km.nc", "2024-06-01T00:00:00Z", "2024-06-30T23:59:59Z"},
        {"PACE_OCI.20240601.L3m.DAY.BGC.V3_1.4km.NRT.nc", "2024-06-01T00:00:00Z", "2024-06-01T23:59:59Z"},
        {"SNPP_VIIRS.20240601.L3m.DAY.CHL.chlor_a.4km.nc", "2024-06-01T00:00:00Z", "2024-06-01T23:59:59Z"},
        {"SNPP_VIIRS.20240601.L3m.DAY.CHL.chlor_a.4km.NRT.nc", "2024-06-01T00:00:00Z", "2024-06-01T23:59:59Z"},
        {"SNPP_VIIRS.20240601.L3m.DAY.CHL.4km.nc", "2024-06-01T00:00:00Z", "2024-06-01T23:59:59Z"},
        // Days that do not exist, spans that run backwards, and names that
        // only look like dates: no time rather than a wrong one.
        {"A2003366.L3m_DAY_CHL_chlor_a_9km", "", ""},
        {"A2100366.L3m_DAY_CHL_chlor_a_9km", "", ""},
        {"AQUA_MODIS.21000229.L3m.DAY.CHL.chlor_a.9km.nc", "", ""},
        {"A2003000.L3m_DAY_CHL_chlor_a_9km", "", ""},
        {"A20032002003199.L3m_8D_CHL_chlor_a_9km", "", ""},
        {"AQUA_MODIS.20031301.L3m.DAY.CHL.chlor_a.9km.nc", "", ""},
        {"AQUA_MODIS.20030230.L3m.DAY.CHL.chlor_a.9km.nc", "", ""},
        {"AQUA_MODIS.20030731_20030701.L3m.MO.CHL.chlor_a.9km.nc", "", ""},
        {"AQUA_MODIS.2003070.L3m.DAY.CHL.chlor_a.9km.nc", "", ""},
        {"A200318.L3m_DAY_CHL_chlor_a_9km", "", ""},
        {"12003182.L3m_DAY_CHL_chlor_a_9km", "", ""},
        {"A2003182_chlor_a_9km", "", ""},
        {"A2003182.hdf", "", ""},
        {"index.hdf", "", ""},
        {"", "", ""},
    };
    for (const TNameRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const auto coverage = TimeFromName(row.Name);
        EXPECT_EQ(Text(coverage, true), row.Start);
        EXPECT_EQ(Text(coverage, false), row.End);
        if (coverage) {
            EXPECT_EQ(coverage->Source, TTimeSource::Name);
        }
    }
}

TEST(ProductTime, TheFilesOwnCoverageComesFirst)
{
    struct TRow {
        std::string Trace, TimeStart, TimeEnd, Path;
        std::string Start, End; // empty: no coverage
        TTimeSource Source;
    };
    const std::string monthly = "A20031822003212.L3m_MO_CHL_chlor_a_9km";
    const std::vector<TRow> rows = {
        {"the file's times, to the second", "2003-07-01T00:25:01.000Z", "2003-08-01T02:45:00.000Z", monthly,
         "2003-07-01T00:25:01Z", "2003-08-01T02:45:00Z", TTimeSource::File},
        {"no zone is UTC", "2003-07-01T00:00:00", "2003-07-31", "x.nc", "2003-07-01T00:00:00Z",
         "2003-07-31T00:00:00Z", TTimeSource::File},
        {"no file times: the name's", "", "", monthly, "2003-07-01T00:00:00Z", "2003-07-31T23:59:59Z",
         TTimeSource::Name},
        {"unreadable file times: the name's", "yesterday", "today", monthly, "2003-07-01T00:00:00Z",
         "2003-07-31T23:59:59Z", TTimeSource::Name},
        {"another zone is not guessed", "2003-07-01T00:00:00+02:00", "2003-07-31T00:00:00Z", "x.nc", "", "",
         TTimeSource::File},
        {"a span that runs backwards", "2003-08-01T00:00:00Z", "2003-07-01T00:00:00Z", "x.nc", "", "",
         TTimeSource::File},
        {"neither", "", "", "x.nc", "", "", TTimeSource::File},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Trace);
        TProductModel model;
        model.TimeStart = row.TimeStart;
        model.TimeEnd = row.TimeEnd;
        const auto coverage = TimeCoverageOf(model, row.Path);
        EXPECT_EQ(Text(coverage, true), row.Start);
        EXPECT_EQ(Text(coverage, false), row.End);
        if (coverage) {
            EXPECT_EQ(coverage->Source, row.Source);
        }
    }
}

TEST(ProductTime, ATwinInTheCacheStillCarriesTheProductsDays)
{
    // Where the product's own path says nothing (a renamed link), the file
    // read, a twin kept in the cache under the product's name and a hash,
    // still carries the days.
    TProductModel model;
    model.FileName = "/home/a/.cache/quorin/twins/A2003182.L3m_DAY_CHL_chlor_a_9km~0123456789abcdef.hdf4";
    EXPECT_EQ(Text(TimeCoverageOf(model, "/tmp/latest.bz2"), true), "2003-07-01T00:00:00Z");
}
