// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductLayout.h"
#include "RawProductReader.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quorin;

namespace {

// The file's first bytes with the marker word 2502 at byte 28.
std::vector<std::uint8_t> HeadWithMarker(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size, 0);
    bytes[28] = 2502 >> 8;
    bytes[29] = 2502 & 0xff;
    return bytes;
}

} // namespace

// The grid follows the claimed length, and the cells are taken only when the
// bytes really hold the whole raster: a short buffer with a large claim is
// never read past its end.
TEST(RawProductBytes, ClaimedSizeChoosesTheGridAndCellsNeedTheWholeRaster)
{
    struct Case {
        const char* name;
        std::size_t size;
        std::uint64_t claimed;
        bool marker;
        int rows;
        bool cells;
        const char* notice;
    };
    const std::uint64_t small = ProductLayout::SmallGridThreshold + 1;
    const Case cases[] = {
        {"index.hdf4", 2502, small, true, 2160, false, ""},
        {"index.hdf4", std::size_t(small), small, true, 2160, true, ""},
        {"index.hdf4", 2502, ProductLayout::LargeGridThreshold + 1, true, 4320, false, ""},
        {"index.hdf4", 2502, 2502, true, 0, false, ""},
        {"index.hdf4", 2502, small, false, 2160, false, "Unexpected data format"},
        {"index.hdf4", 20, small, false, 2160, false, "Unexpected data format"},
        {"x.L3m_MO_CHL_chlor_a_9km", 2502, small, true, 2160, false, "File cut short: x.L3m_MO_CHL_chlor_a_9km holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " size " << c.size << " claimed " << c.claimed);
        std::vector<std::uint8_t> bytes = c.marker ? HeadWithMarker(c.size) : std::vector<std::uint8_t>(c.size, 0);
        const TReadResult result = ReadRawProductBytes(bytes.data(), bytes.size(), c.claimed, c.name);
        ASSERT_TRUE(result.Model);
        EXPECT_EQ(result.Model->Rows, c.rows);
        EXPECT_EQ(result.Model->Cells, c.cells ? bytes.data() + 2502 : nullptr);
        const std::string notice = c.notice;
        if (notice.empty())
            EXPECT_EQ(result.Notice, "");
        else
            EXPECT_EQ(result.Notice.substr(0, notice.size()), notice);
    }
}
