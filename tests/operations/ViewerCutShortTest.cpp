// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductFixture.h"
#include "ProductDocument.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace quorin;

// The read-out reads the shown product's cells long after the load: a file
// cut meanwhile gives no value rather than the zeros that replaced its cells.
TEST(ViewerCutShort, TheReadoutOfAProductCutAfterItsLoadStaysEmpty)
{
    TempDir dir;
    const std::string path = dir.File("product.hdf");
    std::vector<std::uint8_t> cells;
    for (int x = 0; x < 4320; ++x)
        AppendBigEndian16(cells, 30000);
    WriteProduct(path, SmallThreshold + 1, 2502, cells);
    TProductDocument viewer("/nonexistent/no-boundaries.dat");
    RecordingFeedback feedback;
    ASSERT_TRUE(viewer.LoadProduct(path, feedback));
    ASSERT_NE(viewer.ValueText(4000, 1000), "");
    const std::string before = viewer.ValueText(10, 0);
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    EXPECT_EQ(viewer.ValueText(4000, 1000), "");
    EXPECT_EQ(viewer.ValueText(10, 0), "") << "was " << before;
}
