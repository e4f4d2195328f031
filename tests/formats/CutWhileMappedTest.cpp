// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuiltColourScale.h"
#include "CellsCutShort.h"
#include "DisplayScale.h"
#include "ProductFiles.h"
#include "ProductPainter.h"
#include "ProductReader.h"
#include "ProductStatistics.h"
#include "TempDir.h"

#include "Bitmap.h"

#include <gtest/gtest.h>

using namespace quorin;

// Another program truncates the product after it was read and before its
// cells are drawn: every reader of the cells must come back, and the load
// must learn that the cells are lost.
TEST(ProductCutWhileMapped, EveryReaderComesBackAndTheLoadIsToldItWasCutShort)
{
    struct Case {
        const char* name;
        const char* file;
        std::uint64_t size;
        std::string notice;
    };
    // Each expected size is the cells plus 2502 bytes: 4320 x 2160 x 2 = 18662400 gives 18664902,
    // and 4320 x 2160 x 4 = 37324800 gives 37327302.
    const Case cases[] = {
        {"index cells", "index.hdf", SmallThreshold + 1,
         "File cut short: index.hdf holds 3000 bytes, but a product of 4320 x 2160 cells of 2 bytes needs 18664902."},
        {"float cells", "A.L3m_MO_CHL_chlor_a_9km.hdf", FloatSmallGridSize,
         "File cut short: A.L3m_MO_CHL_chlor_a_9km.hdf holds 3000 bytes, but a product of 4320 x 2160 cells of 4 bytes needs 37327302."},
    };
    TDisplayScale display;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the read result, so it is destroyed after it in each round.
        TempDir dir;
        const std::string path = dir.File(c.file);
        WriteProduct(path, c.size);
        TReadResult read = ReadProduct(path);
        // Without cells at this point, the readers below would have nothing to lose and the case
        // would prove nothing.
        ASSERT_TRUE(read.Model->HasCells());
        // The cut must come after the read and before the first paint. On POSIX, touching a mapped
        // page wholly past the new end of the file raises SIGBUS.
        ASSERT_EQ(::truncate(path.c_str(), 3000), 0);

        TBitmap bitmap;
        PaintNative(*read.Model, TCellColours{BuiltColourScale(), display}, bitmap);
        const TProductStatistics stats = ComputeStatistics(*read.Model);
        // Lost cells must still be counted as valid or missing, so the sum stays at the full grid.
        EXPECT_EQ(stats.Valid + stats.Missing, read.Model->CellCount());
        // The last cell of the grid; its value is ignored, since only the return matters.
        read.Model->ValueAt(2159, 4319);

        // Asked before the drop, which takes the cells out of the model.
        EXPECT_TRUE(CellsCutShort(*read.Model));
        ASSERT_TRUE(DropCellsCutShort(read));
        EXPECT_EQ(read.Notice, c.notice);
        EXPECT_EQ(read.NoticeReason, "The file shrank while it was being read.");
        EXPECT_FALSE(read.Model->HasCells());
        EXPECT_EQ(read.Model->CellOwner, nullptr) << "the emptied map is let go";
    }
}

TEST(ProductCutWhileMapped, AProductLeftAloneKeepsItsCells)
{
    TempDir dir;
    const std::string path = dir.File("whole.hdf");
    WriteProduct(path, SmallThreshold + 1);
    TReadResult read = ReadProduct(path);
    TBitmap bitmap;
    TDisplayScale display;
    // Painting first makes the checks below follow a real use of the cells.
    PaintNative(*read.Model, TCellColours{BuiltColourScale(), display}, bitmap);
    EXPECT_FALSE(CellsCutShort(*read.Model));
    // With nothing lost, the drop reports false and leaves both notice and cells as they were.
    EXPECT_FALSE(DropCellsCutShort(read));
    EXPECT_TRUE(read.Notice.empty());
    EXPECT_TRUE(read.Model->HasCells());
}
