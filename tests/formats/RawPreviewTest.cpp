// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawPreview.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductFiles.h"
#include "ProductPainter.h"
#include "ProductReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace quorin;
namespace fs = std::filesystem;

namespace {

// Writes synthetic 9 km products to a temporary folder and feeds TRawPreview growing counts of
// final bytes, as if each file were still arriving. The preview hands finished rows to a callback
// that paints them into a bitmap. The tests then read the complete file with ReadProduct, compare
// the pixels with a painting of the whole product, and ask the preview whether its guessed layout
// matches the model read.
constexpr int Rows9 = 2160, Columns9 = 4320;
constexpr std::size_t RasterStart = 2502;

// With Zeros the header carries no raster length, leaving the file's name to tell the grid; Hdf4
// puts the length of the cells into the header.
enum class THeader { Zeros, Hdf4 };

// A 9 km product whose neighbouring cells differ, index or float cells,
// with a kilobyte after the raster as real products have.
std::vector<std::uint8_t> NineKmCells(bool floatCells)
{
    std::vector<std::uint8_t> cells;
    cells.reserve(std::size_t(Rows9) * Columns9 * (floatCells ? 4 : 2));
    // Row by row, so that a prefix of the raster holds complete rows from the top. Float values
    // run from 0.01 to 60.00: row 1, column 2 gives 1 + 97 + 62 = 160, so 1.60.
    for (int r = 0; r < Rows9; ++r)
        for (int c = 0; c < Columns9; ++c) {
            if (floatCells)
                AppendBigEndianFloat(cells, 0.01f * float(1 + (r * 97 + c * 31) % 6000));
            else
                AppendBigEndian16(cells, PatternIndex(r, c));
        }
    return cells;
}

void WriteNineKm(const std::string& path, bool floatCells, THeader header, std::uint16_t marker)
{
    const std::vector<std::uint8_t> cells = NineKmCells(floatCells);
    const std::uint64_t size = RasterStart + cells.size() + 1024;
    if (header == THeader::Zeros)
        return WriteProduct(path, size, marker, cells);
    // The marker parameter is not used on this path. The cells follow the header directly, so its
    // length decides where the raster starts.
    std::vector<std::uint8_t> bytes = Hdf4Header(std::uint32_t(cells.size()));
    bytes.insert(bytes.end(), cells.begin(), cells.end());
    WriteWithHeader(path, size, bytes);
}

// Paints the rows the preview hands on into `raster`, as a view does, and
// records how far they reach.
TEarlyRows PaintInto(TBitmap& raster, const TCellColours& colours, std::vector<std::int32_t>* told = nullptr)
{
    // The colours are captured by copy, since a caller may pass a temporary that is gone when rows
    // arrive. The raster and `told` are not copied and must outlive the calls.
    return [&raster, colours, told](const TProductModel& layout, std::int32_t first, std::int32_t end) {
        // Only the band starting at row 0 sizes the bitmap; later bands add to the rows already
        // painted there.
        if (first == 0) {
            raster.SetPixelFormat(TPixelFormat::pf24bit);
            raster.SetSizeForPainting(layout.Columns, layout.Rows);
        }
        PaintRows(layout, colours, raster, first, end);
        if (told)
            told->push_back(end);
    };
}

// Closes the descriptor at the end of the scope, also when a failed ASSERT leaves the test early.
struct TFile {
    explicit TFile(const std::string& path) : Handle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TFile() { ::close(Handle); }
    int Handle;
};

struct TPreviewCase {
    const char* what;
    const char* name;
    // What is really written, whatever the name suggests.
    bool floatCells;
    THeader header;
    std::uint16_t marker;
    bool previewed; // a preview of the 9 km grid is painted
};

} // namespace

// The preview paints exactly the complete rows of the bytes made final so
// far, with the colours the whole product gets, and only when the header and
// the name tell the grid.
TEST(RawPreview, PaintsTheCompleteRowsOfTheFinalBytesAsTheProductWillBe)
{
    const TPreviewCase cases[] = {
        {"grid from the name, index cells", "P.L3m_MO_CHL_index_9km.hdf4", false, THeader::Zeros, 2502, true},
        {"float cells by the name", "P.L3m_MO_CHL_chlor_a_9km.hdf4", true, THeader::Zeros, 2502, true},
        {"the header's raster length outweighs the name", "P.L3m_MO_CHL_index_4km.hdf4", false, THeader::Hdf4, 2502, true},
        {"the header alone tells the grid", "P.L3m_MO_CHL_index.hdf4", false, THeader::Hdf4, 2502, true},
        {"the header's raster length tells float cells the name does not", "P.L3m_8D_CHL_chlor_a_9km.hdf4", true, THeader::Hdf4, 2502, true},
        {"a wrong marker", "P.L3m_MO_CHL_index_9km.hdf4", false, THeader::Zeros, 2501, false},
        {"no grid in header or name", "P.L3m_MO_CHL_index.hdf4", false, THeader::Zeros, 2502, false},
        {"4km ending a longer number is no grid", "P.L3m_MO_CHL_index_14km.hdf4", false, THeader::Zeros, 2502, false},
    };
    const fs::path folder = fs::temp_directory_path() / ("quorin-preview-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto scale = std::make_unique<TColourScale>();
    scale->Build();
    TDisplayScale display;
    const TCellColours colours{*scale, display};
    for (const TPreviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (folder / c.name).string();
        WriteNineKm(path, c.floatCells, c.header, c.marker);
        const TFile file(path);
        TBitmap raster;
        std::vector<std::int32_t> told;
        TRawPreview preview(path, PaintInto(raster, colours, &told));

        const std::size_t rowBytes = std::size_t(Columns9) * (c.floatCells ? 4 : 2);
        // 100 bytes end before the raster starts at 2502, so no row may be reported.
        preview.Final(file.Handle, 100); // not even the header yet
        preview.Final(file.Handle, RasterStart + 10 * rowBytes + rowBytes / 2);
        EXPECT_EQ(preview.RowsFinal(), c.previewed ? 10 : 0);
        // For index cells a row is 8640 bytes, and this is one byte short of the eleventh. The
        // callback must not run again, hence a single 10 in the expected list.
        preview.Final(file.Handle, RasterStart + 10 * rowBytes + rowBytes - 1); // still 10 whole rows
        // The length includes the kilobyte after the raster, which must not count as rows: the
        // last end is 2160.
        preview.Final(file.Handle, fs::file_size(path));
        preview.Release();
        const std::vector<std::int32_t> expectedTold = c.previewed ? std::vector<std::int32_t>{10, Rows9} : std::vector<std::int32_t>{};
        EXPECT_EQ(told, expectedTold);

        const TReadResult read = ReadProduct(path);
        if (!c.previewed) {
            EXPECT_EQ(preview.RowsFinal(), 0);
            EXPECT_FALSE(preview.Matches(*read.Model));
            continue;
        }
        ASSERT_TRUE(read.Model->HasCells());
        EXPECT_TRUE(preview.Matches(*read.Model));
        TBitmap whole;
        whole.SetPixelFormat(TPixelFormat::pf24bit);
        PaintNative(*read.Model, colours, whole);
        ASSERT_EQ(raster.Width(), whole.Width());
        ASSERT_EQ(raster.Height(), whole.Height());
        // Compared row by row over the 4320 * 3 = 12960 pixel bytes, so the result does not depend
        // on how the bitmap lays out its rows in memory.
        for (int r = 0; r < Rows9; ++r)
            ASSERT_EQ(std::memcmp(raster.ScanLine(r), whole.ScanLine(r), std::size_t(Columns9) * 3), 0) << "row " << r;
        // Index files take about 19 MB and float files 37 MB, so each is deleted before the next
        // is written.
        fs::remove(path);
    }
    fs::remove_all(folder);
}

// What the final read decides against the guess: another grid or other
// cells leave the painted rows unused.
TEST(RawPreview, MatchesOnlyTheLayoutItPainted)
{
    const fs::path folder = fs::temp_directory_path() / ("quorin-preview-match-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "P.L3m_MO_CHL_index_4km.hdf4").string();
    WriteNineKm(path, false, THeader::Zeros, 2502); // a 9 km product under a 4 km name
    auto scale = std::make_unique<TColourScale>();
    scale->Build();
    TDisplayScale display;
    TBitmap raster;
    TRawPreview preview(path, PaintInto(raster, TCellColours{*scale, display}));
    {
        // The descriptor is closed at the end of this block, before Release and the checks.
        const TFile file(path);
        preview.Final(file.Handle, fs::file_size(path));
    }
    preview.Release();
    EXPECT_EQ(raster.Height(), 4320) << "the name's grid is painted";
    // No exact count, because the file holds fewer cells than the 4320 by 8640 grid taken from the
    // name.
    EXPECT_GT(preview.RowsFinal(), 0);

    const TReadResult read = ReadProduct(path);
    ASSERT_TRUE(read.Model->HasCells());
    EXPECT_EQ(read.Model->Rows, Rows9);
    EXPECT_FALSE(preview.Matches(*read.Model));
    // A copy with only the grid changed to the painted one; its cells are still those of the 9 km
    // file, so it serves for Matches alone.
    TProductModel sameGrid = *read.Model;
    sameGrid.Rows = 4320;
    sameGrid.Columns = 8640;
    EXPECT_TRUE(preview.Matches(sameGrid));
    // The same grid with another cell type must not match either.
    sameGrid.CellType = TCellType::Float32BE;
    EXPECT_FALSE(preview.Matches(sameGrid));
    fs::remove_all(folder);
}
