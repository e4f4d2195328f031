// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"
#include "ProductLayout.h"

#include <gtest/gtest.h>

using namespace quorin;
using namespace quorin::ProductLayout;

// A size has to exceed a full index raster to pick its grid. 2502 + 2160 x 4320 x 2 = 18664902
// bytes still gives no grid, and one byte more gives 2160 x 4320. In the same way 74652102 bytes
// stays on the smaller grid and 74652103 moves to 4320 x 8640, which then holds for larger sizes
// too.
TEST(ProductLayout, GridFollowsTheFileSizeWithStrictThresholds)
{
    struct Case { std::uint64_t size; int rows, columns, grid; };
    const Case cases[] = {
        {0, 0, 0, 0}, {30, 0, 0, 0}, {18664902, 0, 0, 0}, {18664903, 2160, 4320, 2},
        {37327302, 2160, 4320, 2}, {74652102, 2160, 4320, 2}, {74652103, 4320, 8640, 1},
        {149301702, 4320, 8640, 1}, {5000000000ull, 4320, 8640, 1},
    };
    for (const Case& c : cases) {
        const TGrid g = GridForSize(c.size);
        EXPECT_EQ(g.Rows, c.rows) << c.size;
        EXPECT_EQ(g.Columns, c.columns) << c.size;
        EXPECT_EQ(g.ProductGrid, c.grid) << c.size;
    }
}

TEST(ProductLayout, RequiredSizesOfFullRasters)
{
    // Each size is the 2502 bytes ahead of the raster plus rows x columns x cell width, 2 bytes
    // for an index and 4 for a float: 2502 + 2160 x 4320 x 4 = 37327302.
    EXPECT_EQ(RequiredSize({2160, 4320, 2}, TCellEncoding::ScaledIndex), 18664902u);
    EXPECT_EQ(RequiredSize({4320, 8640, 1}, TCellEncoding::ScaledIndex), 74652102u);
    EXPECT_EQ(RequiredSize({2160, 4320, 2}, TCellEncoding::Float), 37327302u);
    EXPECT_EQ(RequiredSize({4320, 8640, 1}, TCellEncoding::Float), 149301702u);
}

TEST(ProductLayout, NameFragmentsChooseFloatCellsInAnyCase)
{
    struct Case { const char* path; TCellEncoding encoding; };
    // The period matters as well as the variable: DAY and MO names give floats, 8D and YR names
    // indices. A matching folder name does not count, and an empty path falls back to indices.
    const Case cases[] = {
        {"A20230012023031.L3m_MO_CHL_chlor_a_9km", TCellEncoding::Float},
        {"/data/A2023001.l3m_day_chl_chlor_a_4km.hdf4", TCellEncoding::Float},
        {"x.L3M_DAY_CHL_CHLOR_A_9KM", TCellEncoding::Float},
        {"S2023.L3m_MO_CHL_chlor_a_4km.main", TCellEncoding::Float},
        {"A2023001.L3m_8D_CHL_chlor_a_4km", TCellEncoding::ScaledIndex},
        {"A2023001.L3m_YR_CHL_chlor_a_9km", TCellEncoding::ScaledIndex},
        {"/L3m_MO_CHL_chlor_a_9km/product.hdf4", TCellEncoding::ScaledIndex},
        {"", TCellEncoding::ScaledIndex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodingForName(c.path), c.encoding) << c.path;
}

TEST(FileNames, NamePartsAndExtensions)
{
    EXPECT_EQ(FileNamePart("/a/b/c.hdf4.bz2"), "c.hdf4.bz2");
    EXPECT_EQ(FileNamePart("plain"), "plain");
    EXPECT_EQ(ExtensionOf("/a.b/c.BZ2"), ".BZ2");
    EXPECT_EQ(ExtensionOf("/a.b/c"), "");
    // Only the last extension is replaced, so the dot in ".L3m_MO" survives.
    EXPECT_EQ(ChangeExtension("/d/x.L3m_MO.bz2", ".hdf4"), "/d/x.L3m_MO.hdf4");
    EXPECT_EQ(ChangeExtension("/d/x.bz2", ""), "/d/x");
    EXPECT_EQ(ChangeExtension("/d.e/x", ".hdf4"), "/d.e/x.hdf4");
}
