// SPDX-License-Identifier: GPL-3.0-or-later
// netCDF-4 variables stored in chunks are decoded from the chunks' own bytes
// (NetCdfChunks.h); the same variable stored contiguously is read by the
// library. Both must give the same cells, bit for bit.
#include "LoadFeedback.h"
#include "NetCdfFixture.h"
#include "OpenProduct.h"
#include "ProductReader.h"
#include "ProductStatistics.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

using namespace quorin;
namespace nf = ncfixture;

namespace {

struct Storage {
    bool Chunked = true;
    std::size_t ChunkRows = 0, ChunkColumns = 0;
    bool Shuffle = false;
    int Deflate = 0; // level; 0 none
    bool Fletcher32 = false;
};

struct Layout {
    const char* Name;
    nc_type Type;
    std::size_t Rows, Columns;
    Storage Chunks;
    std::vector<nf::Attribute> Attributes;
    bool LatAscending = false, Lon0To360 = false;
    bool LeaveOneChunkUnwritten = false; // the last row of chunks' first chunk
    std::size_t RowsWritten = 0;         // the first rows only; 0: all
    std::vector<double> Cells = {};      // the stored values; empty: Values()
};

// A stored value for every cell, varied enough that shuffle and deflate have
// work, with some cells at the fill value.
std::vector<double> Values(const Layout& l, double fill)
{
    std::vector<double> values(l.Rows * l.Columns);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i % 11 == 3 ? fill : double((i * 7919) % 1000) * (l.Type == NC_SHORT ? 1.0 : 0.37) - 20;
    return values;
}

void Write(const std::string& path, const Layout& l, const Storage& storage)
{
    nf::File file = nf::Grid(l.Rows, l.Columns, {"chlor_a", l.Type, {}, {}, l.Attributes}, l.LatAscending, l.Lon0To360);
    nf::Write(path, file); // the coordinates; the variable is rewritten below
    int nc = -1;
    nf::Check(nc_open(path.c_str(), NC_WRITE, &nc), path);
    nf::Check(nc_redef(nc), path);
    int dims[2] = {-1, -1}, varid = -1;
    nf::Check(nc_inq_dimid(nc, "lat", &dims[0]), "lat");
    nf::Check(nc_inq_dimid(nc, "lon", &dims[1]), "lon");
    nf::Check(nc_rename_var(nc, 0, "unused"), "rename");
    nf::Check(nc_def_var(nc, "chlor_a", l.Type, 2, dims, &varid), "chlor_a");
    if (storage.Chunked) {
        const std::size_t chunks[2] = {storage.ChunkRows, storage.ChunkColumns};
        nf::Check(nc_def_var_chunking(nc, varid, NC_CHUNKED, chunks), "chunking");
        if (storage.Shuffle || storage.Deflate)
            nf::Check(nc_def_var_deflate(nc, varid, storage.Shuffle, storage.Deflate > 0, storage.Deflate), "deflate");
        if (storage.Fletcher32)
            nf::Check(nc_def_var_fletcher32(nc, varid, NC_FLETCHER32), "fletcher32");
    } else {
        nf::Check(nc_def_var_chunking(nc, varid, NC_CONTIGUOUS, nullptr), "contiguous");
    }
    for (const nf::Attribute& a : l.Attributes)
        nf::PutAttribute(nc, varid, a);
    nf::Check(nc_enddef(nc), path);
    double fill = NC_FILL_DOUBLE;
    for (const nf::Attribute& a : l.Attributes)
        if (a.Name == "_FillValue")
            fill = a.Numbers.front();
    const std::vector<double> values = l.Cells.empty() ? Values(l, fill) : l.Cells;
    const std::size_t columns = l.Columns;
    // Row by row, so that one chunk's cells can be left out.
    const std::size_t skipFirstRow = (l.Rows - 1) / l.Chunks.ChunkRows * l.Chunks.ChunkRows;
    for (std::size_t r = 0; r < (l.RowsWritten > 0 ? l.RowsWritten : l.Rows); ++r) {
        std::size_t from = 0;
        if (l.LeaveOneChunkUnwritten && r >= skipFirstRow)
            from = l.Chunks.ChunkColumns;
        const std::size_t start[2] = {r, from}, count[2] = {1, columns - from};
        nf::Check(nc_put_vara_double(nc, varid, start, count, values.data() + r * columns + from), "values");
    }
    nf::Check(nc_close(nc), path);
}

} // namespace

TEST(NetCdfChunkRead, ChunksDecodedHereGiveTheLibrarysCellsBitForBit)
{
    const auto fill = [](nc_type type, double value) { return nf::Number("_FillValue", type, {value}); };
    const Layout layouts[] = {
        {"float, shuffle and deflate, edge chunks both ways", NC_FLOAT, 30, 24, {true, 7, 5, true, 4}, {fill(NC_FLOAT, -999)}},
        {"float, lat ascending, 0..360 rolled across a chunk", NC_FLOAT, 30, 24, {true, 7, 5, true, 4}, {fill(NC_FLOAT, -999)}, true, true},
        {"float, shuffle only", NC_FLOAT, 16, 20, {true, 4, 6, true, 0}, {fill(NC_FLOAT, -999)}},
        {"float, deflate only, a chunk never written", NC_FLOAT, 20, 24, {true, 8, 8, false, 1},
         {fill(NC_FLOAT, -999), nf::Number("valid_min", NC_FLOAT, {-10})}, false, false, true},
        {"float, stored as it is, the default fill", NC_FLOAT, 12, 10, {true, 5, 3, false, 0}, {}, false, false, true},
        {"packed int16, shuffle and deflate", NC_SHORT, 18, 22, {true, 5, 7, true, 6},
         {fill(NC_SHORT, -32767), nf::Number("scale_factor", NC_FLOAT, {0.01}), nf::Number("add_offset", NC_FLOAT, {3})}, true, true},
        {"double with valid_range, a chunk never written", NC_DOUBLE, 15, 27, {true, 3, 9, true, 2},
         {fill(NC_DOUBLE, -1e30), nf::Number("valid_range", NC_DOUBLE, {-15, 300})}, false, false, true},
        {"fletcher32: left to the library", NC_FLOAT, 10, 12, {true, 4, 4, true, 1, true}, {fill(NC_FLOAT, -999)}},
    };
    TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.Name);
        const std::string chunked = dir.File("chunked.nc"), contiguous = dir.File("contiguous.nc");
        Write(chunked, l, l.Chunks);
        Write(contiguous, l, Storage{false});
        const TProductModelPtr fromChunks = ReadProduct(chunked).Model;
        const TProductModelPtr fromLibrary = ReadProduct(contiguous).Model;
        ASSERT_EQ(fromChunks->CellCount(), l.Rows * l.Columns);
        ASSERT_EQ(fromLibrary->CellCount(), fromChunks->CellCount());
        EXPECT_EQ(std::memcmp(fromChunks->Cells, fromLibrary->Cells, fromChunks->CellCount() * 4), 0);
        std::size_t valid = 0;
        for (std::int32_t r = 0; r < fromChunks->Rows; ++r)
            for (std::int32_t c = 0; c < fromChunks->Columns; ++c)
                valid += std::isnan(fromChunks->ValueAt(r, c)) ? 0 : 1;
        EXPECT_GT(valid, fromChunks->CellCount() / 2);
        EXPECT_LT(valid, fromChunks->CellCount());
        // Decoded here, the cells come summed; the sums match the cells.
        EXPECT_EQ(fromChunks->Summary.Known, !l.Chunks.Fletcher32);
        const TProductStatistics summed = ComputeStatistics(*fromChunks), counted = ComputeStatistics(*fromLibrary);
        EXPECT_EQ(summed.Valid, counted.Valid);
        EXPECT_EQ(summed.Missing, counted.Missing);
        EXPECT_EQ(summed.Min, counted.Min);
        EXPECT_EQ(summed.Max, counted.Max);
        EXPECT_EQ(summed.Mean, counted.Mean);
    }
}

namespace {

struct TNoteFeedback : TLoadFeedback {
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowNote(const std::string& text) override { Notes.push_back(text); }
    std::vector<std::string> Messages, Notes;
};

} // namespace

// A file may leave chunks out (never written, or lost from a damaged index):
// their cells read as the fill value, and so as missing, which the netCDF
// library does without a word. The open says how many, in a note, and the
// product still opens.
TEST(NetCdfChunkRead, ChunksNotStoredAreNamedAndTheProductStillOpens)
{
    struct Case {
        const char* name;
        Storage storage;
        bool leaveOneOut;
        std::size_t rowsWritten;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"every chunk written", {true, 8, 8, true, 1}, false, 0, {}},
        {"one chunk never written, decoded here", {true, 8, 8, false, 1}, true, 0,
         {"1 of 9 chunks are not stored; their cells are missing"}},
        {"two rows of chunks never written, decoded here", {true, 8, 8, true, 1}, false, 8,
         {"6 of 9 chunks are not stored; their cells are missing"}},
        {"one chunk never written, read by the library", {true, 8, 8, false, 1, true}, true, 0,
         {"1 of 9 chunks are not stored; their cells are missing"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 20 x 24 cells in chunks of 8 x 8: three rows of three chunks.
        Layout l{"", NC_FLOAT, 20, 24, c.storage, {nf::Number("_FillValue", NC_FLOAT, {-999})}};
        l.LeaveOneChunkUnwritten = c.leaveOneOut;
        l.RowsWritten = c.rowsWritten;
        const std::string path = dir.File("partly.nc");
        Write(path, l, c.storage);
        TNoteFeedback feedback;
        const TOpenedProduct opened = OpenProduct(path, {}, feedback);
        EXPECT_EQ(opened.Read.Notice, "");
        ASSERT_TRUE(opened.Read.Model->HasCells());
        EXPECT_EQ(feedback.Notes, c.notes);
        EXPECT_EQ(feedback.Messages, std::vector<std::string>{});
        // The last row's first cell lies in a chunk left out, if any.
        EXPECT_EQ(std::isnan(opened.Read.Model->ValueAt(19, 0)), !c.notes.empty());
    }
}

namespace {

// Moves the row offset in key `key` of the chunk index's one leaf of
// `chunks` entries far past the variable. The index is a version-1 B-tree:
// a node is "TREE", its type (1: chunks), its level, the entries in use (2
// bytes) and two sibling addresses (8 each), then keys of a chunk's size
// (4), filter mask (4) and three 8-byte offsets, each but the last followed
// by a child's 8-byte address.
void DamageChunkKey(const std::string& path, std::uint16_t chunks, std::size_t key)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const std::string signature = "TREE";
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), signature.begin(), signature.end())) != bytes.end(); ++at) {
        const std::size_t node = std::size_t(at - bytes.begin());
        std::uint16_t entries = 0;
        std::memcpy(&entries, bytes.data() + node + 6, 2);
        if (bytes[node + 4] != 1 || bytes[node + 5] != 0 || entries != chunks)
            continue;
        const std::size_t row = node + 24 + key * 40 + 8;
        std::uint64_t offset = 0;
        std::memcpy(&offset, bytes.data() + row, 8);
        offset += 1000;
        std::memcpy(bytes.data() + row, &offset, 8);
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return;
    }
    throw std::runtime_error("no leaf of " + std::to_string(chunks) + " chunks in " + path);
}

} // namespace

// One damaged key in the chunk index hides chunks from the library's
// lookups, which read them as the fill value: the note counts every chunk
// whose cells went missing so.
TEST(NetCdfChunkRead, ChunksHiddenByADamagedIndexKeyAreCounted)
{
    // 30 x 60 cells in chunks of 5 x 10: six rows of six chunks.
    const Layout l{"", NC_FLOAT, 30, 60, {true, 5, 10, false, 1}, {nf::Number("_FillValue", NC_FLOAT, {-999})}};
    TempDir dir;
    const std::string path = dir.File("damaged-key.nc");
    Write(path, l, l.Chunks);
    DamageChunkKey(path, 36, 5);
    TNoteFeedback feedback;
    const TOpenedProduct opened = OpenProduct(path, {}, feedback);
    ASSERT_TRUE(opened.Read.Model->HasCells());
    std::size_t lost = 0;
    for (std::int32_t top = 0; top < 30; top += 5)
        for (std::int32_t left = 0; left < 60; left += 10) {
            bool missing = true;
            for (std::int32_t r = top; r < top + 5; ++r)
                for (std::int32_t c = left; c < left + 10; ++c)
                    missing = missing && std::isnan(opened.Read.Model->ValueAt(r, c));
            lost += missing ? 1 : 0;
        }
    ASSERT_GT(lost, 0u) << "the damage hides no chunk";
    EXPECT_EQ(feedback.Notes,
              std::vector<std::string>{std::to_string(lost) + " of 36 chunks are not stored; their cells are missing"});
}

// valid_min and valid_max are valid values themselves. Rows of 9 cells start
// at each of the four places within 16 bytes, so that both ends of the
// range reach the vector comparison and the single cells before and after
// it; the last rows hold the nearest floats outside the range.
TEST(NetCdfChunkRead, CellsAtTheEndsOfTheValidRangeAreValid)
{
    constexpr float Low = 0.5f, High = 64.0f;
    constexpr std::size_t Rows = 12, Columns = 9;
    const float below = std::nextafter(Low, -1.0f), above = std::nextafter(High, 100.0f);
    Layout l{"", NC_FLOAT, Rows, Columns, {true, 4, Columns, false, 0},
             {nf::Number("_FillValue", NC_FLOAT, {-999}), nf::Number("valid_min", NC_FLOAT, {Low}),
              nf::Number("valid_max", NC_FLOAT, {High})}};
    for (std::size_t r = 0; r < Rows; ++r)
        for (std::size_t c = 0; c < Columns; ++c) {
            // Rows 0-3 and 4-7 start at the same four places, each ends in turn.
            const bool low = (c + r / 4) % 2 == 0;
            l.Cells.push_back(r < 8 ? (low ? Low : High) : (low ? below : above));
        }
    TempDir dir;
    const std::string path = dir.File("ends.nc");
    Write(path, l, l.Chunks);
    const TProductModelPtr model = ReadProduct(path).Model;
    ASSERT_EQ(model->CellCount(), Rows * Columns);
    ASSERT_TRUE(model->Summary.Known) << "decoded from the chunks";
    for (std::size_t r = 0; r < Rows; ++r)
        for (std::size_t c = 0; c < Columns; ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + ", column " + std::to_string(c));
            const float value = model->ValueAt(std::int32_t(r), std::int32_t(c));
            if (r < 8)
                EXPECT_EQ(value, float(l.Cells[r * Columns + c]));
            else
                EXPECT_TRUE(std::isnan(value)) << value;
        }
}
