// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoCommand.h"
#include "NetCdfFixture.h"
#include "ProductFixture.h"
#include "RegionReference.h"
#include "TempDir.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace quorin;
namespace nf = ncfixture;
namespace rr = regionreference;

namespace {

// Grids in memory mark a missing cell with NaN. Both product writers put this number in its place,
// and the netCDF one also declares it as _FillValue.
constexpr float RawFill = -32767.0f;

// The lines of the region block as name and text.
std::map<std::string, std::string> RegionBlock(const std::string& out)
{
    std::map<std::string, std::string> lines;
    // When no region was printed, find gives npos. Clamping it to the size yields an empty text
    // and so an empty map, where substr(npos) would throw.
    std::istringstream in(out.substr(std::min(out.find("Region: "), out.size())));
    for (std::string line; std::getline(in, line);) {
        // Only the first separator splits the line, so "Region: 1.25, 0.5, 2.5, 0.75" is stored
        // under "Region" with the four numbers as its text. A line without a separator is skipped.
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            lines[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return lines;
}

// The tolerance is relative: an expected 0.5 allows a difference of 5e-7, and an expected 0 allows
// none. NaN needs its own branch because it compares unequal to everything, itself included;
// strtod reads the printed "nan" as NaN.
void ExpectFigure(const std::string& text, double expected, const std::string& name)
{
    SCOPED_TRACE(name + ": " + text);
    const double actual = std::strtod(text.c_str(), nullptr);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual));
    else
        EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected));
}

// Counts are compared as text and so must match exactly, while figures go through ExpectFigure. A
// line missing from the block makes at() throw, which ends the test.
void ExpectBlock(const std::map<std::string, std::string>& block, const rr::Figures& f, bool logarithmic)
{
    EXPECT_EQ(block.at("Cells"), std::to_string(f.Cells));
    EXPECT_EQ(block.at("Valid cells"), std::to_string(f.Valid));
    EXPECT_EQ(block.at("Fill cells"), std::to_string(f.Missing));
    ExpectFigure(block.at("Minimum"), f.Min, "Minimum");
    ExpectFigure(block.at("Maximum"), f.Max, "Maximum");
    ExpectFigure(block.at("Mean"), f.Mean, "Mean");
    ExpectFigure(block.at("Area-weighted mean"), f.AreaWeightedMean, "Area-weighted mean");
    if (logarithmic)
        ExpectFigure(block.at("Geometric mean"), f.GeometricMean, "Geometric mean");
    else
        EXPECT_EQ(block.count("Geometric mean"), 0u);
    ExpectFigure(block.at("Median"), f.Median, "Median");
    // The four percentiles share one line, separated by spaces, in the same order as
    // f.Percentiles: 5, 25, 75, 95.
    std::istringstream percentiles(block.at("Percentiles 5 25 75 95"));
    for (int k = 0; k < 4; ++k) {
        std::string word;
        percentiles >> word;
        ExpectFigure(word, f.Percentiles[k], "Percentile");
    }
}

// A raw 9 km float product of the grid's values, the fill value where one
// is missing.
void WriteRawProduct(const std::string& path, const rr::Grid& grid)
{
    std::vector<std::uint8_t> cells;
    cells.reserve(grid.Values.size() * 4);
    for (const float v : grid.Values)
        AppendBigEndianFloat(cells, std::isnan(v) ? RawFill : v);
    WriteProduct(path, FloatSmallGridSize, 2502, cells);
}

// A netCDF-4 product of the grid's values, its rows written from the south
// when asked, its longitudes 0..360 when the grid's are.
void WriteNetCdfProduct(const std::string& path, const rr::Grid& grid, const std::string& variable, bool fromSouth)
{
    std::vector<double> values;
    for (int k = 0; k < grid.Rows; ++k) {
        // Row 0 of the grid is the northernmost. With 90 rows written from the south, k = 0 takes
        // row 89 and k = 89 takes row 0.
        const int r = fromSouth ? grid.Rows - 1 - k : k;
        for (int c = 0; c < grid.Columns; ++c) {
            const float v = grid.Values[std::size_t(r) * grid.Columns + c];
            values.push_back(std::isnan(v) ? RawFill : v);
        }
    }
    nf::Write(path, nf::Grid(std::size_t(grid.Rows), std::size_t(grid.Columns),
                             {variable, NC_FLOAT, {}, values, {nf::Number("_FillValue", NC_FLOAT, {RawFill})}},
                             fromSouth, grid.West == 0));
}

std::map<std::string, std::string> InfoOfRegion(const std::string& product, const TGeoRegion& region)
{
    std::ostringstream out, errors;
    // EXPECT is used since ASSERT cannot return from a function with a result. After a failure the
    // block may be empty, which the caller has to check.
    EXPECT_EQ(ProductInfo(product, out, errors, {}, {}, region), 0) << errors.str();
    return RegionBlock(out.str());
}

} // namespace

// The block's figures against the plain computation over the values the
// test wrote: regions across the antimeridian and in each hemisphere, of a
// raw product and of netCDF-4 products on -180..180 and on 0..360, written
// from the north and from the south.
TEST(RegionInfo, FiguresOfRawAndNetCdfProductsMatchAPlainComputation)
{
    TempDir dir;
    rr::Grid nineKm{2160, 4320, 90, -90, -180, 180, rr::Scattered(2160, 4320, 17)};
    const std::string raw = dir.File("A20230012023031.L3m_MO_CHL_chlor_a_9km");
    WriteRawProduct(raw, nineKm);
    rr::Grid small{90, 180, 90, -90, -180, 180, rr::Scattered(90, 180, 23)};
    const std::string fromNorth = dir.File("north.nc");
    WriteNetCdfProduct(fromNorth, small, "chlor_a", false);
    // Only the bounds change, not the values: column 0 now starts at 0 instead of -180, so each
    // value lies 180 degrees further east. File and reference grid shift together.
    rr::Grid shifted = small;
    shifted.West = 0;
    shifted.East = 360;
    const std::string fromSouth = dir.File("south-0-360.nc");
    WriteNetCdfProduct(fromSouth, shifted, "chlor_a", true);
    const std::string linear = dir.File("sst.nc");
    WriteNetCdfProduct(linear, small, "sst", false);

    // The grid is held by pointer to avoid copying millions of values, so the grids must outlive
    // the rows.
    struct Row { std::string product; const rr::Grid* grid; TGeoRegion region; bool logarithmic; };
    // A west bound greater than the east one crosses the antimeridian: 165 to -150 spans 45
    // degrees, the same as 165 to 210. On the 0..360 grid, -70 to 20 crosses the grid's own edge
    // instead.
    const std::vector<Row> rows = {
        {raw, &nineKm, {165, -35, -150, 25}, true},
        {raw, &nineKm, {-70, 10, 20, 65}, true},
        {raw, &nineKm, {30, -80, 115.5, -5}, true},
        {fromNorth, &small, {165, -35, 210, 25}, true},
        {fromNorth, &small, {-70, 10, 20, 65}, true},
        {fromSouth, &shifted, {165, -35, -150, 25}, true},
        {fromSouth, &shifted, {-70, -80, 20, -5}, true},
        {linear, &small, {100, -60, -100, 40}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.product + " " + std::to_string(row.region.West) + "," + std::to_string(row.region.South) + "," +
                     std::to_string(row.region.East) + "," + std::to_string(row.region.North));
        const auto block = InfoOfRegion(row.product, row.region);
        // Stops here with a clear failure before ExpectBlock would throw on an empty block.
        ASSERT_TRUE(block.count("Cells"));
        ExpectBlock(block, rr::Compute(*row.grid, {row.region.West, row.region.South, row.region.East, row.region.North},
                                       row.logarithmic),
                    row.logarithmic);
    }
}

// The region prints as given; a region without a cell prints its counts
// as 0 and every figure as nan, as a comparison without cells does.
TEST(RegionInfo, ARegionWithoutCellsPrintsNanFigures)
{
    TempDir dir;
    // Cells are 10 degrees wide and all valid, so the nan figures cannot come from fill values.
    rr::Grid small{18, 36, 90, -90, -180, 180, std::vector<float>(18 * 36, 0.5f)};
    const std::string product = dir.File("grid.nc");
    WriteNetCdfProduct(product, small, "chlor_a", false);
    std::ostringstream out, errors;
    // The region lies inside the cell from 0 to 10 degrees both ways, whose centre at 5, 5 is
    // outside it, so no cell counts.
    ASSERT_EQ(ProductInfo(product, out, errors, {}, {}, TGeoRegion{1.25, 0.5, 2.5, 0.75}), 0) << errors.str();
    const std::string text = out.str();
    // One search over the joined lines also fixes their order and that nothing stands between
    // them.
    EXPECT_NE(text.find("Region: 1.25, 0.5, 2.5, 0.75\nCells: 0\nValid cells: 0\nFill cells: 0\nMinimum: nan\n"
                        "Maximum: nan\nMean: nan\nArea-weighted mean: nan\nGeometric mean: nan\nMedian: nan\n"
                        "Percentiles 5 25 75 95: nan nan nan nan\n"),
              std::string::npos)
        << text;
}
