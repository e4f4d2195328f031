// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellEncoding.h"
#include "ProductFiles.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <optional>

using namespace quorin;

namespace {

// The 9 km grid has 2160 * 4320 = 9331200 cells: 18662400 bytes at 2 bytes a cell and 37324800 at
// 4. Both fit in 32 bits.
constexpr std::uint32_t Raster9kmIndex = 2160u * 4320u * 2u;
constexpr std::uint32_t Raster9kmFloat = 2160u * 4320u * 4u;
// 2502 bytes of header, the raster and 1024 more: 18665926 bytes for indices, 37328326 for floats.
constexpr std::uint64_t Whole9kmIndex = 2502u + Raster9kmIndex + 1024u; // with a trailer, as the archive's files
constexpr std::uint64_t Whole9kmFloat = 2502u + Raster9kmFloat + 1024u;

// What the raster's descriptor in the header says.
enum class THeader { None, IndexLength, FloatLength, OtherLength, NoRasterDescriptor };

std::vector<std::uint8_t> HeaderBytes(THeader header)
{
    switch (header) {
    case THeader::IndexLength:
        return Hdf4Header(Raster9kmIndex);
    case THeader::FloatLength:
        return Hdf4Header(Raster9kmFloat);
    case THeader::OtherLength:
        return Hdf4Header(1000000);
    case THeader::NoRasterDescriptor: {
        // The magic and the marker word, and no descriptor: as files
        // written by tools that lay out only the cells.
        std::vector<std::uint8_t> bytes(2502, 0);
        PutBigEndian(bytes, 0, 0x0e031301, 4);
        // The raster offset, 2502 or 0x09C6, stored high byte first.
        PutBigEndian(bytes, 28, 2502, 2);
        return bytes;
    }
    case THeader::None:
        break;
    }
    // For None even the magic is left out; the raster offset at byte 28 is all the header says.
    std::vector<std::uint8_t> bytes(2502, 0);
    PutBigEndian(bytes, 28, 2502, 2);
    return bytes;
}

} // namespace

TEST(CellEncoding, TheRasterLengthGivesTheCellWidthOfTheGrid)
{
    struct Case { const char* name; std::uint64_t length; ProductLayout::TGrid grid; std::optional<ProductLayout::TCellEncoding> encoding; };
    using ProductLayout::TCellEncoding;
    // The length divided by the grid's cells must be exactly 2 or 4. The 4 km index raster is
    // 74649600 / 9331200 = 8 bytes a cell and the 9 km floats on the 4 km grid are 37324800 /
    // 37324800 = 1, so neither gives an encoding, nor does a length one byte off.
    const Case cases[] = {
        {"9 km index", Raster9kmIndex, NineKmGrid, TCellEncoding::ScaledIndex},
        {"9 km float", Raster9kmFloat, NineKmGrid, TCellEncoding::Float},
        {"4 km float", 4320ull * 8640ull * 4ull, FourKmGrid, TCellEncoding::Float},
        {"a 4 km index raster is 8 bytes a 9 km cell", 4320ull * 8640ull * 2ull, NineKmGrid, std::nullopt},
        {"a 9 km float raster is 1 byte a 4 km cell", Raster9kmFloat, FourKmGrid, std::nullopt},
        {"one byte short", Raster9kmFloat - 1, NineKmGrid, std::nullopt},
        {"no grid", 0, ProductLayout::TGrid{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodingForRasterLength(c.length, c.grid), c.encoding);
    }
}

// The header's raster length decides the cells; the name only where the
// header gives no length of 2 or 4 bytes a cell.
TEST(CellEncoding, TheHeaderDecidesAndTheNameOnlyWithoutIt)
{
    struct Case {
        const char* file;
        THeader header;
        std::uint64_t size;
        std::optional<TCellType> cells; // nothing: not read, with the notice
        const char* notice;
    };
    const char* const monthly = "A20030012003031.L3m_MO_CHL_chlor_a_9km";
    const char* const eightDay = "A20031892003196.L3m_8D_CHL_chlor_a_9km";
    // Without a length in the header, the monthly name stands for floats and the eight-day name
    // for 16-bit indices, whatever the file's size. Monthly floats need 2502 + 37324800 = 37327302
    // bytes, so an index file of 18665926 counts as cut short. A length that is there but fits
    // neither width, 1000000, is refused without asking the name.
    const Case cases[] = {
        {monthly, THeader::FloatLength, Whole9kmFloat, TCellType::Float32BE, ""},
        {monthly, THeader::IndexLength, Whole9kmIndex, TCellType::Index16BE, ""},
        {monthly, THeader::None, Whole9kmFloat, TCellType::Float32BE, ""},
        {monthly, THeader::NoRasterDescriptor, Whole9kmFloat, TCellType::Float32BE, ""},
        {monthly, THeader::None, Whole9kmIndex, std::nullopt, "File cut short"},
        {monthly, THeader::OtherLength, Whole9kmFloat, std::nullopt, "Unexpected data format"},
        {eightDay, THeader::FloatLength, Whole9kmFloat, TCellType::Float32BE, ""},
        {eightDay, THeader::IndexLength, Whole9kmIndex, TCellType::Index16BE, ""},
        {eightDay, THeader::None, Whole9kmIndex, TCellType::Index16BE, ""},
        {eightDay, THeader::NoRasterDescriptor, Whole9kmFloat, TCellType::Index16BE, ""},
        {eightDay, THeader::OtherLength, Whole9kmIndex, std::nullopt, "Unexpected data format"},
        // The header's floats in a file cut short: cut short as floats.
        {eightDay, THeader::FloatLength, 30000000, std::nullopt, "File cut short"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " header " << int(c.header) << " size " << c.size);
        const std::string path = dir.File(c.file);
        // Cases with the same name share one path, so the file is written again before each read.
        WriteWithHeader(path, c.size, HeaderBytes(c.header));
        const TReadResult read = ReadProduct(path);
        // Only the opening words of the notice are compared, so details after them may vary.
        EXPECT_EQ(read.Notice.substr(0, std::string(c.notice).size()), c.notice) << read.Notice;
        // The model is there even when the product was not read; it then has no cells, and its
        // cell type is not looked at.
        EXPECT_EQ(read.Model->HasCells(), c.cells.has_value());
        if (c.cells) {
            EXPECT_EQ(read.Model->CellType, *c.cells);
        }
    }
}
