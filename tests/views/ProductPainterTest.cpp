// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bitmap.h"
#include "BuiltColourScale.h"
#include "DisplayScale.h"
#include "ProductPainter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace quorin;

namespace {
// Checks which rows PaintRows fills and with which colours. IndexCells makes a grid of big-endian
// 16-bit indexes, and each case paints one range of its rows into a new bitmap. Every pixel is
// then compared with the colour table entry for its own cell, or with white where nothing should
// have been painted.
constexpr int Rows = 300, Columns = 7;

// Index cells that differ in every row and column, big-endian.
std::vector<std::uint8_t> IndexCells()
{
    std::vector<std::uint8_t> cells;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            // The modulo keeps the index within 16 bits: row 299, column 6 gives 117095, which
            // wraps to 51559 and is stored as C9 67.
            const unsigned k = unsigned(r * 211 + c * 9001) % 65536;
            cells.push_back(std::uint8_t(k >> 8));
            cells.push_back(std::uint8_t(k));
        }
    return cells;
}
} // namespace

// Large ranges are painted in parts on several threads: every row of the
// range must be painted once, from its own cells, and no row outside it.
TEST(ProductPainter, RowsOfARangeArePaintedAndNoOthers)
{
    const std::vector<std::uint8_t> cells = IndexCells();
    TProductModel model;
    model.Rows = Rows;
    model.Columns = Columns;
    model.CellType = TCellType::Index16BE;
    model.Cells = cells.data();
    const TDisplayScale display;
    const TColourScale& scale = BuiltColourScale();

    // Ranges are half-open. paintedFrom and paintedTo are what remains after clipping to model and
    // bitmap: 250 to 400 on a bitmap of 320 rows paints 250 to 299, and rows 300 to 319 stay
    // white.
    struct Case { const char* name; int first, end, height; int paintedFrom, paintedTo; };
    const Case cases[] = {
        {"every row", 0, Rows, Rows, 0, Rows},
        {"too few rows to share", 10, 73, Rows, 10, 73},
        {"just enough rows to share", 1, 129, Rows, 1, 129},
        {"an odd range inside", 17, 283, Rows, 17, 283},
        {"past the end of the model", 250, 400, Rows + 20, 250, Rows},
        {"past the end of the bitmap", 200, Rows, 260, 200, 260},
        {"from before the first row", -40, 140, Rows, 0, 140},
        {"nothing", 120, 120, Rows, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        // The bitmap is expected to start out white, which is how untouched rows are recognised
        // below.
        bitmap.SetSize(Columns, c.height);
        PaintRows(model, TCellColours{scale, display}, bitmap, c.first, c.end);
        int wrong = 0;
        for (int r = 0; r < c.height; ++r)
            for (int col = 0; col < Columns; ++col) {
                TColor expected = clWhite;
                if (r >= c.paintedFrom && r < c.paintedTo) {
                    // Bitmap row r shows model row r even when the range starts later, so the
                    // offset counts from the model's first cell, two bytes each.
                    const std::uint8_t* p = cells.data() + (std::size_t(r) * Columns + col) * 2;
                    const TColourEntry& e = scale.ColourTable[(unsigned(p[0]) << 8) | p[1]];
                    expected = RGBColour(e.Red, e.Green, e.Blue);
                }
                // Counted rather than asserted one by one, so a bad case gives one failure instead
                // of up to 2240.
                wrong += bitmap.Pixel(col, r) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}
