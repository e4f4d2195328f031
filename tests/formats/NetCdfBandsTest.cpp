// SPDX-License-Identifier: GPL-3.0-or-later
// Variables with bands (reflectance cubes on a wavelength axis) and files of
// several variables, read through the one way to open a product.
#include "BandChoice.h"
#include "CubeFixture.h"
#include "NetCdfFixture.h"
#include "NetCdfPointSession.h"
#include "ProductError.h"
#include "ProductReader.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;
using namespace ncfixture::cube;

namespace {

// Checks that a variable with a wavelength axis is read in the band asked for, and that a file of
// several variables shows the right one. Fixture cubes and suites are written to a temporary
// directory, opened with a band or variable in the read options, and the cells compared with the
// values the fixture stored. One test takes its expected values from ncdump instead, so that an
// error common to the fixture and the reader would show. Bands are numbered from 1 in the options
// and the model, but from 0 in the fixture's `Stored`, hence the `- 1` in the comparisons.
const float* Cells(const TProductModel& model)
{
    return reinterpret_cast<const float*>(model.Cells);
}

// Returns the full path, so that a test can write and name a file in one expression. The directory
// must outlive the reads.
std::string Written(const nf::File& file, const TempDir& dir, const std::string& name)
{
    const std::string path = dir.File(name);
    nf::Write(path, file);
    return path;
}

// With `variable` left empty the reader chooses the variable itself, as it does for the cube's
// Rrs.
TReadOptions Band(const TBandChoice& band, const std::string& variable = {})
{
    TReadOptions options(variable);
    options.Band = band;
    return options;
}

// The stored values of `variable` as ncdump prints them, in the file's
// order, fill cells as NaN: a reading apart from the netCDF library's C
// interface that Quorin calls.
std::vector<double> DumpedValues(const std::string& path, const std::string& variable)
{
    const std::string command = "ncdump -v " + variable + " '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string text;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    if (::pclose(pipe) != 0)
        return {};
    // The header part of the dump names the variable too, so the search for its values starts at
    // the data section. If that section is absent, the second search starts at npos, finds
    // nothing, and both are caught by the test below.
    const std::size_t data = text.find("data:");
    const std::size_t at = text.find(variable + " =", data);
    if (data == std::string::npos || at == std::string::npos)
        return {};
    std::vector<double> values;
    std::string word;
    // Starts behind the name and the two characters " =", and ends at the semicolon that closes
    // the variable's list. Separators can follow one another, so an empty word is not a value.
    for (std::size_t i = at + variable.size() + 2; i < text.size() && text[i] != ';'; ++i) {
        const char ch = text[i];
        if (ch == ',' || ch == ' ' || ch == '\n') {
            if (!word.empty())
                values.push_back(word == "_" ? NAN : std::strtod(word.c_str(), nullptr));
            word.clear();
        } else {
            word += ch;
        }
    }
    // A last value directly before the semicolon has no separator to end it and is still waiting
    // in `word`.
    if (!word.empty())
        values.push_back(word == "_" ? NAN : std::strtod(word.c_str(), nullptr));
    return values;
}

TEST(NetCdfBands, EveryBandOfEitherAxisOrderReadsAsNcdumpGivesIt)
{
    if (std::system("command -v ncdump >/dev/null") != 0)
        GTEST_SKIP() << "ncdump is not installed";
    TempDir dir;
    for (const TOrder order : {TOrder::BandLast, TOrder::BandFirst}) {
        SCOPED_TRACE(order == TOrder::BandLast ? "(lat, lon, wavelength)" : "(wavelength, lat, lon)");
        const std::string path = Written(Cube(order), dir, order == TOrder::BandLast ? "last.nc" : "first.nc");
        const std::vector<double> dumped = DumpedValues(path, "Rrs");
        // Guards the indexing below: 10 rows x 12 columns x 7 bands make 840 values, and a failed
        // dump has none.
        ASSERT_EQ(dumped.size(), Rows * Columns * Wavelengths.size());
        for (std::size_t b = 0; b < Wavelengths.size(); ++b) {
            SCOPED_TRACE("band " + std::to_string(b + 1));
            const TReadResult read = ReadProduct(path, Band({std::nullopt, std::int32_t(b + 1)}));
            const TProductModel& model = *read.Model;
            ASSERT_TRUE(model.HasCells());
            ASSERT_EQ(model.Rows, std::int32_t(Rows));
            ASSERT_EQ(model.Bands.Shown, std::int32_t(b + 1));
            std::size_t missing = 0;
            for (std::size_t r = 0; r < Rows; ++r)
                for (std::size_t c = 0; c < Columns; ++c) {
                    // The last axis varies fastest. For row 2, column 3 and the third band (b =
                    // 2), the band-last file holds the value at (2 * 12 + 3) * 7 + 2 = 191 and the
                    // band-first file at (2 * 10 + 2) * 12 + 3 = 267. The model keeps one band
                    // only, so there the cell is 27 in both cases.
                    const std::size_t at = order == TOrder::BandLast ? (r * Columns + c) * Wavelengths.size() + b
                                                                     : (b * Rows + r) * Columns + c;
                    // ncdump prints the stored numbers, so they are unpacked as the fixture
                    // defines it before they are compared.
                    const float expected = Unpacked(dumped[at]);
                    const float actual = Cells(model)[r * Columns + c];
                    // NaN is not equal to itself, so missing cells need a check of their own.
                    if (std::isnan(expected)) {
                        ++missing;
                        EXPECT_TRUE(std::isnan(actual)) << "row " << r << ", column " << c;
                    } else {
                        EXPECT_EQ(actual, expected) << "row " << r << ", column " << c;
                    }
                }
            EXPECT_GT(missing, 0u); // the fixture's fill and out-of-range cells were seen
            EXPECT_FLOAT_EQ(model.DisplayMax, 0.025f);
        }
    }
}

TEST(NetCdfBands, TheChoiceOfBandPicksTheNearestWavelengthOrTheNumber)
{
    TempDir dir;
    const std::string path = Written(Cube(TOrder::BandLast), dir, "cube.nc");
    struct Row {
        const char* Name;
        TBandChoice Choice;
        std::int32_t Shown;
        bool ByDefault;
    };
    // A choice is a wavelength, then a band number; 0 stands for no number and an empty choice
    // leaves the pick to the reader. Band 3 is at 442 nm, so the tie at 427 nm is with a band 2 at
    // 412 nm, each 15 nm away. Wavelengths outside the axis are not refused but take the band at
    // that end.
    const Row rows[] = {
        {"none: nearest 555 nm", {}, 5, true},
        {"exact", {442.0, 0}, 3, false},
        {"nearer the longer", {558.0, 0}, 6, false},
        {"a tie takes the shorter", {427.0, 0}, 2, false},
        {"below the shortest", {300.0, 0}, 1, false},
        {"above the longest", {2000.0, 0}, 7, false},
        {"in the gap", {600.0, 0}, 6, false},
        {"by number", {std::nullopt, 4}, 4, false},
        {"the last by number", {std::nullopt, 7}, 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TReadResult read = ReadProduct(path, Band(row.Choice));
        const TProductBands& bands = read.Model->Bands;
        EXPECT_EQ(bands.Shown, row.Shown);
        EXPECT_EQ(bands.Count, 7);
        EXPECT_EQ(bands.ByDefault, row.ByDefault);
        EXPECT_EQ(bands.Axis, "wavelength");
        EXPECT_EQ(bands.Wavelengths, Wavelengths);
        // Compares a cell as well, since the right band number could still come with another
        // band's values.
        EXPECT_EQ(Cells(*read.Model)[1], Unpacked(Stored(0, 1, std::size_t(row.Shown - 1))));
    }
}

TEST(NetCdfBands, AnAxisWithoutWavelengthsIsPickedByNumberAndABandPastItIsRefused)
{
    TempDir dir;
    // The second argument leaves the wavelengths out, so there is no 555 nm to look for and the
    // default falls to band 1.
    const std::string bare = Written(Cube(TOrder::BandFirst, false), dir, "bare.nc");
    const TReadResult first = ReadProduct(bare);
    EXPECT_EQ(first.Model->Bands.Shown, 1);
    EXPECT_TRUE(first.Model->Bands.ByDefault);
    EXPECT_TRUE(first.Model->Bands.Wavelengths.empty());
    EXPECT_EQ(ReadProduct(bare, Band({std::nullopt, 2})).Model->Bands.Shown, 2);

    const std::string cube = Written(Cube(TOrder::BandLast), dir, "cube.nc");
    struct Row {
        const char* Name;
        std::string Path;
        TBandChoice Choice;
        std::string Message;
    };
    const Row rows[] = {
        {"a band past the last", cube, {std::nullopt, 8}, "There is no band 8 of Rrs in cube.nc: it has 7 bands."},
        {"a wavelength of an axis without", bare, {555.0, 0},
         "The bands of Rrs in bare.nc have no wavelengths: pick one with --band N (1 to 7)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        try {
            ReadProduct(row.Path, Band(row.Choice));
            // Reached only if the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const EProductFile& error) {
            EXPECT_EQ(std::string(error.what()), row.Message);
        }
    }
}

TEST(NetCdfBands, AFileListsTheVariablesOnItsGridAndShowsTheOneAsked)
{
    TempDir dir;
    const std::string suite = Written(Suite(), dir, "suite.nc");
    const std::string cube = Written(Cube(TOrder::BandFirst), dir, "cube.nc");
    // The lists are compared in order, and poc before pic shows that they are not sorted by name.
    const std::vector<std::string> all = {"carbon_phyto", "chlor_a", "poc", "pic"};
    struct Row {
        const char* Name;
        std::string Path;
        std::string Variable;
        std::string Shown;
        std::vector<std::string> Variables;
        float First;
    };
    // The first cell differs between the suite's variables asked for (0, 2000 and 3000), so a
    // right name over another variable's cells fails.
    const Row rows[] = {
        {"chlor_a by default", suite, "", "chlor_a", all, 0},
        {"another asked", suite, "poc", "poc", all, 2000},
        {"the last", suite, "pic", "pic", all, 3000},
        {"a cube", cube, "", "Rrs", {"Rrs"}, Unpacked(Stored(0, 0, 4))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TReadResult read = ReadProduct(row.Path, TReadOptions{row.Variable});
        EXPECT_EQ(read.Model->Variable, row.Shown);
        EXPECT_EQ(read.Model->Variables, row.Variables);
        // A variable without a band axis reports band 0, which is no valid band number; the cube
        // falls back to its default, band 5.
        EXPECT_EQ(read.Model->Bands.Shown, row.Shown == "Rrs" ? 5 : 0);
        const float first = Cells(*read.Model)[0];
        if (std::isnan(row.First))
            EXPECT_TRUE(std::isnan(first));
        else
            EXPECT_EQ(first, row.First);
    }
}

TEST(NetCdfBands, APointIsReadInTheBandAsked)
{
    TempDir dir;
    const std::string cube = Written(Cube(TOrder::BandLast), dir, "cube.nc");
    // Row 2, column 3: 47.5 N, 26.5 W.
    TNetCdfPointSession netCdf;
    // One session serves all three reads of the same file, so a value kept from the band before
    // would show as a mismatch.
    for (const std::int32_t band : {1, 3, 6}) {
        SCOPED_TRACE(band);
        const TProductPoint point = ReadProductPoint(cube, Band({std::nullopt, band}), 47.5, -26.5, netCdf);
        ASSERT_TRUE(point.Cell.Inside);
        EXPECT_EQ(point.Read.Model->Bands.Shown, band);
        EXPECT_EQ(point.Cell.Value, Unpacked(Stored(2, 3, std::size_t(band - 1))));
    }
}

} // namespace

namespace {

// Chunks never written are counted among those that hold the band read,
// not among the whole cube's: a band of chunks all written opens without a
// note, one of chunks never written says so and reads as missing.
TEST(NetCdfBands, OnlyTheChunksThatHoldTheBandAreCountedAsNotStored)
{
    TempDir dir;
    const std::string path = dir.File("partial.nc");
    nf::File file = Cube(TOrder::BandLast);
    // The values are kept for the partial write below, and the variable goes to the file without
    // any, so that its chunks are declared but not stored.
    std::vector<double> values = std::move(file.Variables.front().Values);
    file.Variables.front().Values.clear();
    nf::Write(path, file);
    // Only the wavelengths from band 4 on are written: the chunks of bands
    // 1 to 3 (the first chunk along the axis) are never written.
    int nc = -1, varid = -1;
    nf::Check(nc_open(path.c_str(), NC_WRITE, &nc), path);
    nf::Check(nc_inq_varid(nc, "Rrs", &varid), "Rrs");
    const std::size_t bands = Wavelengths.size();
    for (std::size_t r = 0; r < Rows; ++r)
        for (std::size_t c = 0; c < Columns; ++c) {
            // Each write covers one cell's bands from index 3 to the end, 4 values. Starting at
            // index 2 would touch the first chunk along the axis and so create it.
            const std::size_t start[3] = {r, c, 3}, count[3] = {1, 1, bands - 3};
            nf::Check(nc_put_vara_double(nc, varid, start, count, values.data() + (r * Columns + c) * bands + 3), "Rrs");
        }
    // The file must be closed before it is opened again, so that the chunks written reach the
    // disk.
    nf::Check(nc_close(nc), path);
    struct Row {
        std::int32_t Band;
        std::vector<std::string> Notes;
        bool AllMissing;
    };
    // 10 x 12 cells in chunks of 4 x 8: 3 x 2 chunks hold each band.
    const Row rows[] = {
        {1, {"6 of 6 chunks are not stored; their cells are missing"}, true},
        {3, {"6 of 6 chunks are not stored; their cells are missing"}, true},
        {4, {}, false},
        {7, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Band);
        const TReadResult read = ReadProduct(path, Band({std::nullopt, row.Band}));
        EXPECT_EQ(read.Notes, row.Notes);
        const float* cells = Cells(*read.Model);
        bool allMissing = true;
        for (std::size_t i = 0; i < Rows * Columns; ++i)
            allMissing = allMissing && std::isnan(cells[i]);
        // Bands 4 and 7 may have single missing cells from the fixture; only a band with no value
        // at all counts here.
        EXPECT_EQ(allMissing, row.AllMissing);
    }
}

} // namespace
