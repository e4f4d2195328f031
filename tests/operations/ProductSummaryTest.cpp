// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductModel.h"
#include "ProductSummary.h"

#include <gtest/gtest.h>

using namespace quorin;

// Checks the texts that describe a product, on models filled in by hand. PeriodText runs over a
// table of file names and times and must give an empty text where no period can be told.
// ProductSummaryText must then join the variable, its units and that period.
TEST(ProductSummary, ThePeriodComesFromTheTimesOrElseFromTheName)
{
    struct Case {
        std::string fileName, timeStart, timeEnd, period;
    };
    // The names hold a year and a day of the year, once or twice. 1998355 is ten days before day
    // 365, so 21 December; 2024060 is day 31 + 29, so 29 February. Equal ends give a single date.
    const std::vector<Case> cases = {
        {"/data/A20230012023031.L3m_MO_CHL_chlor_a_9km", "", "", "2023-01-01 to 2023-01-31"},
        {"/data/A20240602024060.L3m_DAY_CHL_chlor_a_4km", "", "", "2024-02-29"},  // a leap day, one day
        {"/data/S19983551998365.L3m_8D_CHL_chlor_a_9km.hdf4", "", "", "1998-12-21 to 1998-12-31"},
        {"/data/A2023001.L3m_DAY_CHL_chlor_a_9km", "", "", "2023-01-01"},
        {"/data/A20233662023366.L3m_DAY_CHL_chlor_a_9km", "", "", ""},          // 2023 has 365 days
        {"/data/A20230002023001.L3m_DAY_CHL_chlor_a_9km", "", "", ""},          // no day 0
        {"/data/product-9km.hdf", "", "", ""},
        {"/2023/A20230012023031/product.hdf", "", "", ""},                      // the folder does not count
        {"/data/x.nc", "2023-01-01T00:00:00.000Z", "2023-01-31T23:59:59.000Z", "2023-01-01 to 2023-01-31"},
        {"/data/x.nc", "2023-05-04T00:00:00Z", "2023-05-04T23:59:59Z", "2023-05-04"},
        {"/data/A20230012023031.L3m_MO_CHL_chlor_a_9km.nc", "2023-02-01", "", "2023-02-01"}, // the file's own word wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + " " + c.timeStart);
        TProductModel model;
        model.FileName = c.fileName;
        model.TimeStart = c.timeStart;
        model.TimeEnd = c.timeEnd;
        EXPECT_EQ(PeriodText(model), c.period);
    }
}

TEST(ProductSummary, NamesTheVariableItsUnitsAndThePeriod)
{
    TProductModel model;
    model.FileName = "/data/A20230012023031.L3m_MO_CHL_chlor_a_9km";
    model.Variable = "chlor_a";
    model.Units = "mg m^-3";
    EXPECT_EQ(ProductSummaryText(model), "chlor_a (mg m^-3), 2023-01-01 to 2023-01-31");
    // With neither units nor a dated name, the brackets and the comma must go too.
    model.Units.clear();
    model.FileName = "/data/product.nc";
    EXPECT_EQ(ProductSummaryText(model), "chlor_a");
}
