// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoCommand.h"
#include "CubeFixture.h"
#include "NetCdfFixture.h"
#include "../formats/ProductFiles.h"
#include "ProductFixture.h"
#include "TempDir.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

// `bytes` compressed by the bzip2 program in blocks of 100 kB.
std::vector<std::uint8_t> Bzip2Of(const TempDir& dir, const std::vector<std::uint8_t>& bytes)
{
    // bzip2 replaces its input with plain.raw.bz2, so the bytes go through a scratch file in the
    // test's own folder. -f lets a second call in the same folder overwrite the earlier result.
    const std::string plain = dir.File("plain.raw");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so bzip2
    // below finds the whole file on disk.
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (std::system(("bzip2 -1 -f '" + plain + "'").c_str()) != 0)
        throw std::runtime_error("bzip2 failed");
    std::ifstream in(plain + ".bz2", std::ios::binary);
    // The empty braces become a default-constructed istreambuf_iterator, which marks the end of
    // the stream, so the vector takes the file to its last byte.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Creates or replaces the file with exactly these bytes, adding no product header or padding,
// which is what the malformed inputs need. An empty vector leaves a file of no bytes.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What one call of ProductInfo gave back: its return value and the text it wrote to each of its
// two streams, kept apart so that a test can require one of them to be empty.
struct Outcome {
    int status;
    std::string out, errors;
};

// Calls ProductInfo in this process with string streams in place of the terminal, and leaves the
// read options at their defaults.
Outcome Info(const std::string& product)
{
    std::ostringstream out, errors;
    const int status = ProductInfo(product, out, errors);
    return {status, out.str(), errors.str()};
}

} // namespace

// Covers both sources of the description: the variable and the dates come from the file's name,
// the counts and extremes from its cells. In the name, 2003001 and 2003031 are a year and a day of
// that year, hence 1 to 31 January 2003.
TEST(InfoCommand, DescribesARawProduct)
{
    TempDir dir;
    // A 9 km float product: first row 0.5, fill, 2.0; all else zero.
    std::vector<std::uint8_t> cells;
    AppendBigEndianFloat(cells, 0.5f);
    AppendBigEndianFloat(cells, -32767.0f);
    AppendBigEndianFloat(cells, 2.0f);
    const std::string product = dir.File("A20030012003031.L3m_MO_CHL_chlor_a_9km");
    WriteProduct(product, FloatSmallGridSize, 2502, cells);
    const Outcome o = Info(product);
    ASSERT_EQ(o.status, 0) << o.errors;
    EXPECT_EQ(o.errors, "");
    // The grid has 2160 x 4320 = 9331200 cells and one of them is fill, which leaves 9331199. The
    // zeros count as valid, which is also why the minimum is 0 and not 0.5.
    const std::string cellCount = std::to_string(2160 * 4320 - 1);
    // The strings are searched for one by one, so other lines may stand between them. Those that
    // end in a newline also pin the end of the value: "Maximum: 2\n" would not accept 2.5.
    for (const std::string line : {"Format: raw L3m", "Variable: chlor_a", "Units: mg m^-3",
                                   "Grid: 4320 x 2160 cells (columns x rows) (the 9 km grid)",
                                   "Extent: north 90, south -90, west -180, east 180",
                                   "Time coverage: 2003-01-01T00:00:00Z to 2003-01-31T23:59:59Z\nTime source: file name\n",
                                   "Fill cells: 1", "Minimum: 0\n", "Maximum: 2\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
    EXPECT_NE(o.out.find("Valid cells: " + cellCount), std::string::npos) << o.out;
}

TEST(InfoCommand, CountsTheMissingIndexAsFill)
{
    TempDir dir;
    // A 9 km index product: three land cells and the scale's top in row 0,
    // index 0 (0.01) everywhere else.
    std::vector<std::uint8_t> cells;
    // 65535 is the index that stands for a missing cell and 64986 is the top of the scale, close
    // to 60. The three missing cells surround the top one, so the count must go past a fill cell
    // to find the maximum.
    for (const std::uint16_t k : {65535, 65535, 64986, 65535})
        AppendBigEndian16(cells, k);
    const std::string product = dir.File("A20030012003008.L3m_8D_CHL_chlor_a_9km");
    WriteProduct(product, SmallThreshold + 1, 2502, cells);
    const Outcome o = Info(product);
    ASSERT_EQ(o.status, 0) << o.errors;
    // 9331200 - 3 = 9331197 valid cells. All but one hold 0.01 and one holds about 60, so the mean
    // is 0.01 + 59.99 / 9331197, about 0.0100064. A missing index taken for a value would raise
    // both the mean and the maximum.
    const std::string valid = std::to_string(2160 * 4320 - 3);
    for (const std::string& line : {"Valid cells: " + valid + "\n", std::string("Fill cells: 3\n"), std::string("Minimum: 0.01\n"),
                                   std::string("Mean: 0.010006"), std::string("Maximum: 59.99")})
        EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
}

// An option without effect earns a note on the error stream but is no failure: the status stays 0
// in each case. The same variable name draws the note for the raw product and none for the netCDF
// one, where it picks what is read.
TEST(InfoCommand, AVariableIsNamedAsIgnoredOnlyForARawProduct)
{
    TempDir dir;
    const std::string raw = dir.File("raw.hdf");
    WriteProduct(raw, SmallThreshold + 1);
    const std::string netCdf = dir.File("grid.nc");
    nf::Write(netCdf, nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, std::vector<double>(8, 0.5), {}}));
    // Names a variable and a wavelength together. The variable exists but has no bands, so only
    // the wavelength is reported as ignored.
    TReadOptions band("chlor_a");
    band.Band.Wavelength = 443;
    struct Case { std::string product; TReadOptions read; std::string errors; };
    const Case cases[] = {
        {raw, TReadOptions("chlor_a"), "quorin: --variable has no effect on a raw L3m product\n"},
        {netCdf, TReadOptions("chlor_a"), ""},
        {netCdf, band, "quorin: --wavelength has no effect on chlor_a, which has no bands\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        std::ostringstream out, errors;
        EXPECT_EQ(ProductInfo(c.product, out, errors, c.read), 0) << errors.str();
        EXPECT_EQ(errors.str(), c.errors);
    }
}

TEST(InfoCommand, ReadsACompressedProductThroughItsTwin)
{
    TempDir dir;
    const std::string product = dir.File("index.hdf");
    WriteProduct(product, SmallThreshold + 1);
    // bzip2 removes index.hdf once index.hdf.bz2 is written, so the description can only come from
    // the compressed file.
    ASSERT_EQ(std::system(("bzip2 '" + product + "'").c_str()), 0);
    const Outcome o = Info(product + ".bz2");
    ASSERT_EQ(o.status, 0) << o.errors;
    // The twin's name is the compressed one with .bz2 taken off and .hdf4 put on: index.hdf.bz2
    // gives index.hdf.hdf4. It is the twin that is named as the file, and it stays on disk after
    // the call.
    EXPECT_NE(o.out.find("File: index.hdf.hdf4\nTwin: " + product + ".hdf4\nFormat: "), std::string::npos) << o.out;
    EXPECT_TRUE(std::filesystem::exists(product + ".hdf4"));
}

TEST(InfoCommand, FailuresGiveTheMessageAndItsReason)
{
    TempDir dir;
    const std::string empty = dir.File("empty.hdf");
    // The braces matter: with parentheses this line would declare a variable called empty instead
    // of creating the file.
    std::ofstream{empty};
    const std::string marker = dir.File("marker.hdf");
    WriteProduct(marker, SmallThreshold + 1, 2501);
    const std::string broken = dir.File("broken.bz2");
    // The text lacks the signature of a bzip2 stream, which libbz2 reports as BZ_DATA_ERROR_MAGIC,
    // the -5 expected below.
    std::ofstream(broken) << "not bzip2 at all";
    // Float cells need twice the bytes of index cells: one byte short.
    const std::string cutRaw = dir.File("A2023.L3m_DAY_CHL_chlor_a_9km");
    WriteProduct(cutRaw, FloatSmallGridSize - 1);
    const std::string cutNetCdf = dir.File("cut.nc");
    nf::File file = nf::Grid(20, 40, {"chlor_a", NC_FLOAT, {}, std::vector<double>(800, 0.5), {}});
    // Among netCDF's creation flags 0 stands for the classic format, whose header tells how long
    // the file should be. That is what lets the library answer a shortened file with NC_ETRUNC.
    file.Mode = 0;
    nf::Write(cutNetCdf, file);
    std::filesystem::resize_file(cutNetCdf, std::filesystem::file_size(cutNetCdf) - 64);
    struct Case { std::string product, message, reason; };
    const Case cases[] = {
        {empty, "Couldn't create map", "The file " + empty + " is empty"},
        {dir.File("missing.hdf"), "Could not open file", "No such file or directory"},
        {marker, "Unexpected data format", "The word at byte 28 reads 2501, not 2502."},
        {broken, "Error with file:  " + broken, "error -5"},
        {cutRaw, "File cut short: A2023.L3m_DAY_CHL_chlor_a_9km holds", ""},
        {cutNetCdf, "File cut short: cut.nc holds", nc_strerror(NC_ETRUNC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const Outcome o = Info(c.product);
        EXPECT_EQ(o.status, 1) << c.product;
        EXPECT_EQ(o.out, "") << c.product;
        // The first line of the errors is the message and what follows is the reason; they are
        // searched separately, so a reason that slipped into the message would not pass. Without
        // the assertion below, npos + 1 would wrap to 0 and the reason would be sought in the
        // message.
        const auto newline = o.errors.find('\n');
        ASSERT_NE(newline, std::string::npos) << o.errors;
        EXPECT_NE(o.errors.substr(0, newline).find(c.message), std::string::npos) << o.errors;
        EXPECT_NE(o.errors.substr(newline + 1).find(c.reason), std::string::npos) << o.errors;
    }
}

// Each failure says in plain words what is wrong with the file, beneath the
// message that names it; a library's code alone is no reason.
TEST(InfoCommand, ReasonsSayWhatIsWrongInPlainWords)
{
    TempDir dir;
    const std::string empty = dir.File("empty.hdf");
    WriteBytes(empty, {});
    const std::string tiny = dir.File("tiny.hdf");
    // Twenty bytes end before the word at byte 28 that marks a product, so the refusal has to rest
    // on the size alone.
    WriteBytes(tiny, std::vector<std::uint8_t>(20, 0));
    const std::string small = dir.File("small.hdf");
    WriteProduct(small, 5000);
    const std::string smallWithHeader = dir.File("header.hdf");
    // Same size as the file above, but with an HDF4 header that declares a raster of 1000 bytes,
    // so the reason can quote what the header says.
    WriteWithHeader(smallWithHeader, 5000, Hdf4Header(1000));
    const std::string marker = dir.File("marker.hdf");
    WriteProduct(marker, SmallThreshold + 1, 294);
    const std::string cutRaw = dir.File("A2023.L3m_DAY_CHL_chlor_a_9km");
    WriteProduct(cutRaw, FloatSmallGridSize - 1);

    // A product's head, then bytes that do not repeat: three blocks, the
    // first of which shows a product before the damage further on is met.
    std::vector<std::uint8_t> data(300000);
    std::uint32_t state = 1;
    for (std::uint8_t& byte : data) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after a few steps.
        // Bytes with a visible pattern would compress well, and the positions chosen below would
        // no longer fall in the blocks they are meant for.
        byte = std::uint8_t(state >> 24);
    }
    std::fill(data.begin(), data.begin() + 2502, 0);
    // The marker is stored with its high byte first: 2502 is 9 * 256 + 198, so byte 28 holds 9 and
    // byte 29 holds 198.
    data[28] = 2502 >> 8;
    data[29] = 2502 & 0xFF;
    const std::vector<std::uint8_t> packed = Bzip2Of(dir, data);
    const std::string notBzip2 = dir.File("text.bz2");
    WriteBytes(notBzip2, {'n', 'o', 't', ' ', 'b', 'z', 'i', 'p', '2'});
    // The three blocks are of nearly equal length once packed, so five sixths of the way in is the
    // middle of the third. Flipping all bits of one byte there is sure to change it, and the
    // block's checksum no longer fits.
    std::vector<std::uint8_t> damagedBytes = packed;
    damagedBytes[damagedBytes.size() * 5 / 6] ^= 0xFF; // in the last block, after the product's head
    const std::string damaged = dir.File("damaged.bz2");
    WriteBytes(damaged, damagedBytes);
    const std::string truncated = dir.File("truncated.bz2");
    // Half of the packed bytes ends inside the second block: the first can still be unpacked and
    // shows a product, then the data runs out.
    WriteBytes(truncated, std::vector<std::uint8_t>(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)));
    // The HDF5 signature and nothing a library can read after it.
    std::vector<std::uint8_t> hdf5 = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    hdf5.resize(2048, 0);
    const std::string netCdf = dir.File("damaged.nc");
    WriteBytes(netCdf, hdf5);

    struct Case { std::string product, message, reason; };
    // The sizes follow from the 9 km grid of 9331200 cells after a head of 2502 bytes. With two
    // bytes a cell that makes 18664902, the bound quoted for the small file; with four it makes
    // 37327302, one more than the cut file holds.
    const Case cases[] = {
        {empty, "Couldn't create map", "The file " + empty + " is empty"},
        {tiny, "Unexpected data format", "This is not a Level-3 mapped product: the file holds only 20 bytes"},
        {small, "No raster to read: the file is too small to hold a product grid.",
         "A Level-3 mapped product holds more than 18664902 bytes"},
        {smallWithHeader, "Unexpected data format",
         "This is not a whole Level-3 mapped product: the file is too small for either grid of the archive. "
         "The HDF4 header gives a raster of 1000 bytes, but the grid of 0 x 0 cells"},
        {marker, "Unexpected data format",
         "This is not a Level-3 mapped product, or its header is damaged. The word at byte 28 reads 294, not 2502."},
        {cutRaw, "File cut short: A2023.L3m_DAY_CHL_chlor_a_9km holds 37327301 bytes",
         "The file ends before the last of its cells: it was not copied or downloaded whole."},
        {notBzip2, "Error with file:  " + notBzip2, "not bzip2 data"},
        {damaged, "Error with file:  " + damaged, "the compressed data is damaged (a block's checksum does not match)"},
        {truncated, "Error with file:  " + truncated, "the compressed data ends too early"},
        {netCdf, "Cannot open damaged.nc: it is damaged or not a netCDF file", "NetCDF: "},
    };
    // Matches a reason that is nothing but a number, with or without "error" before it, such as
    // "error -5\n". regex_match has to cover the whole text, so a code that stands beside words is
    // accepted.
    const std::regex bareCode("\\s*(error )?-?[0-9]+\\s*");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const Outcome o = Info(c.product);
        EXPECT_EQ(o.status, 1);
        const auto newline = o.errors.find('\n');
        ASSERT_NE(newline, std::string::npos) << o.errors;
        // rfind from position 0 can only match at the very start, so the message must open the
        // line and not merely occur in it.
        EXPECT_EQ(o.errors.substr(0, newline).rfind(c.message, 0), 0u) << o.errors;
        const std::string reason = o.errors.substr(newline + 1);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << o.errors;
        EXPECT_FALSE(std::regex_match(reason, bareCode)) << o.errors;
    }
}

namespace {

// As Info, with a second product to compare against. Without an operation the choice is left to
// ProductInfo: the tests below expect log-ratio for chlor_a and difference for sst.
Outcome InfoComparing(const std::string& product, const std::string& other, std::optional<TComparison> operation = {},
                      const TReadOptions& options = {})
{
    std::ostringstream out, errors;
    const int status = ProductInfo(product, out, errors, options, TInfoComparison{other, operation});
    return {status, out.str(), errors.str()};
}

} // namespace

TEST(InfoCommand, ComparesARawProductWithANetCdfOneOnTheCoarserGrid)
{
    TempDir dir;
    // A 9 km raw product, zero everywhere but row 0: 0.5, fill, 2.0 from
    // column 0 and 3.0 at column 120. On the 36 x 18 netCDF grid each cell
    // covers 120 x 120 of them; the zeros stay out of the geometric means,
    // which leaves 1.0 and 3.0 in the first two cells and nothing elsewhere.
    std::vector<std::uint8_t> cells;
    // Runs to column 120 inclusive because that is the first column of the second coarse cell. The
    // first coarse cell gets the geometric mean of 0.5 and 2.0, which is 1.0; the fill at column 1
    // takes no part.
    for (int column = 0; column <= 120; ++column)
        AppendBigEndianFloat(cells, column == 0 ? 0.5f : column == 1 ? -32767.0f : column == 2 ? 2.0f : column == 120 ? 3.0f : 0.0f);
    const std::string raw = dir.File("A20030012003031.L3m_MO_CHL_chlor_a_9km");
    WriteProduct(raw, FloatSmallGridSize, 2502, cells);
    std::vector<double> values(18 * 36, 0.5);
    // The coarse grid now holds 0.5 and 1.5 where the raw product gives 1.0 and 3.0. The
    // differences are 0.5 and 1.5, mean 1, and both ratios are 2, hence the median, bias and error
    // of 2. Two points that rise together correlate at exactly 1.
    values[1] = 1.5;
    const std::string netCdf = dir.File("grid.nc");
    nf::Write(netCdf, nf::Grid(18, 36, {"chlor_a", NC_FLOAT, {}, values, {}}));

    struct Case { std::string product, other; std::optional<TComparison> operation; std::vector<std::string> lines; };
    // The second case swaps the products: the grid described is that of the first argument, the
    // comparison still falls on the coarser grid, and the figures turn round, the difference to -1
    // and the ratio to 0.5.
    const std::vector<Case> cases = {
        {raw, netCdf, std::nullopt,
         {"Grid: 4320 x 2160 cells", "Compared with: grid.nc\nOperation: log-ratio\nCompared cells: 2\n"
          "Mean difference: 1\nMedian ratio: 2\nBias: 2\nMean absolute error: 2\nCorrelation of log10 values: 1\n"}},
        {netCdf, raw, TComparison::Ratio,
         {"Grid: 36 x 18 cells", "Operation: ratio\nCompared cells: 2\nMean difference: -1\nMedian ratio: 0.5\nBias: 0.5\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        const Outcome o = InfoComparing(c.product, c.other, c.operation);
        ASSERT_EQ(o.status, 0) << o.errors;
        EXPECT_EQ(o.errors, "");
        for (const std::string& line : c.lines)
            EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
    }
}

TEST(InfoCommand, AComparisonOfGridsThatDoNotNestOrOfOtherVariablesFails)
{
    TempDir dir;
    const std::string coarse = dir.File("coarse.nc");
    nf::File both = nf::Grid(18, 36, {"chlor_a", NC_FLOAT, {}, std::vector<double>(18 * 36, 0.5), {}});
    // With two variables in the file, chlor_a is read when none is named, and the last case can
    // ask for sst instead.
    both.Variables.push_back({"sst", NC_FLOAT, {"lat", "lon"}, std::vector<double>(18 * 36, 12.0), {}});
    nf::Write(coarse, both);
    const std::string odd = dir.File("odd.nc");
    // 36 columns are not a whole multiple of 20, so no block of the finer grid's cells fills a
    // cell of the coarser one.
    nf::Write(odd, nf::Grid(10, 20, {"chlor_a", NC_FLOAT, {}, std::vector<double>(200, 0.5), {}}));
    const std::string sst = dir.File("sst.nc");
    // Twice as fine each way as the coarse grid, so these grids do nest, and only the variables
    // can stand in the way of the comparison.
    nf::Write(sst, nf::Grid(36, 72, {"sst", NC_FLOAT, {}, std::vector<double>(36 * 72, 14.0), {}}));

    struct Case { std::string other; TReadOptions options; int status; std::string message, reason; };
    const std::vector<Case> cases = {
        {odd, {}, 1, "Cannot compare grids of 36 x 18 and 20 x 10 cells", "do not divide each other"},
        {sst, {}, 1, "Cannot compare chlor_a with sst", "--variable NAME"},
        // The same variable picked from both.
        {sst, TReadOptions("sst"), 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other + " " + c.options.Variable);
        const Outcome o = InfoComparing(coarse, c.other, std::nullopt, c.options);
        EXPECT_EQ(o.status, c.status) << o.errors;
        if (c.status == 0) {
            // The 18 x 36 grid gives 648 cells, each comparing 12 with 14: the difference is -2
            // and the ratio 6/7. The digits 0.857142866 are those of 6/7 in single precision.
            EXPECT_NE(o.out.find("Operation: difference\nCompared cells: 648\nMean difference: -2\nMedian ratio: 0.857142866\n"),
                      std::string::npos) << o.out;
            continue;
        }
        // The first product is readable here, yet nothing of its description may be printed once
        // the comparison fails.
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.errors.rfind(c.message + "\n", 0), 0u) << o.errors;
        EXPECT_NE(o.errors.find(c.reason), std::string::npos) << o.errors;
    }
}

TEST(InfoCommand, NamesTheVariablesOnTheGridAndTheBandShown)
{
    namespace cube = ncfixture::cube;
    TempDir dir;
    const std::string rrs = dir.File("PACE_OCI.20240601_20240630.L3m.MO.RRS.V3_1.Rrs.4km.nc");
    nf::Write(rrs, cube::Cube(cube::TOrder::BandLast));
    const std::string bare = dir.File("bare.nc");
    nf::Write(bare, cube::Cube(cube::TOrder::BandFirst, false));
    const std::string suite = dir.File("suite.nc");
    nf::Write(suite, cube::Suite());
    // Builds the options for one band. The choice holds a wavelength, or none, and then a band
    // number counted from 1; the case that asks by wavelength gives 0 as its number.
    const auto with = [](TBandChoice band, std::string variable = {}) {
        TReadOptions read(std::move(variable));
        read.Band = band;
        return read;
    };
    struct Case {
        const char* name;
        std::string product;
        TReadOptions read;
        std::string lines; // from "Variable:" to "Units:"
    };
    // 440 nm is not among the bands and gives the nearest, 442 nm. Only a band picked by default
    // says so in its line. Without wavelengths there is nothing to be near to, so the default is
    // the first band.
    const Case cases[] = {
        {"the band nearest 555 nm by default", rrs, {},
         "Variable: Rrs (Remote sensing reflectance)\nVariables: Rrs\n"
         "Wavelength: 555 nm (band 5 of 7, the nearest to 555 nm by default)\nWavelengths: 7 bands, 400 to 719 nm\n"},
        {"a wavelength asked", rrs, with({440.0, 0}),
         "Variable: Rrs (Remote sensing reflectance)\nVariables: Rrs\n"
         "Wavelength: 442 nm (band 3 of 7)\nWavelengths: 7 bands, 400 to 719 nm\n"},
        {"an axis without wavelengths", bare, {},
         "Variable: Rrs (Remote sensing reflectance)\nVariables: Rrs\nBand: 1 of 7 on wavelength (the first by default)\n"},
        {"a band asked by number", bare, with({std::nullopt, 6}),
         "Variable: Rrs (Remote sensing reflectance)\nVariables: Rrs\nBand: 6 of 7 on wavelength\n"},
        {"a suite", suite, TReadOptions("pic"), "Variable: pic\nVariables: carbon_phyto, chlor_a, poc, pic\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out, errors;
        ASSERT_EQ(ProductInfo(c.product, out, errors, c.read), 0) << errors.str();
        const std::string text = out.str();
        // "Variable:" with its colon cannot match the "Variables:" line, so the cut starts at the
        // variable shown. The stretch up to "Units:" is compared whole, so an extra, missing or
        // misplaced line fails.
        const std::size_t from = text.find("Variable:"), to = text.find("Units:");
        ASSERT_NE(to, std::string::npos) << text;
        EXPECT_EQ(text.substr(from, to - from), c.lines);
        // A wavelength asked of a variable that has bands draws no note, unlike the one asked of
        // chlor_a in the earlier test.
        EXPECT_EQ(errors.str(), "");
    }
}
