// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductModel.h"
#include "ProductStatistics.h"
#include "ValueText.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace quorin;

namespace {

// Checks a grid model from its geometry down to the text shown for one cell. Models are built over
// native floats, big-endian floats or 16-bit indices, then asked for positions, values, statistics
// and wording. Those built by FloatModel own their cells; the others point at local byte vectors,
// which must outlive them. A thread through the tests is that missing cells, whether NaN, the fill
// value or index 65535, yield no value, while zero stays a value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A model over native floats that the test keeps alive.
TProductModel FloatModel(std::int32_t rows, std::int32_t columns, const std::vector<float>& cells, TGeoExtent extent = {})
{
    TProductModel model;
    model.Rows = rows;
    model.Columns = columns;
    model.Extent = extent;
    model.CellType = TCellType::Float32;
    model.Variable = "chlor_a";
    model.Units = "mg m^-3";
    // The cells are copied into a vector held by CellOwner, so callers may pass a temporary list.
    auto owner = std::make_shared<std::vector<float>>(cells);
    model.Cells = reinterpret_cast<const std::uint8_t*>(owner->data());
    model.CellOwner = owner;
    return model;
}

// Writes the bits as they are, highest byte first: 0.5f becomes 3F 00 00 00. NaN is not turned
// into the fill value here, so a test that wants a missing cell passes -32767 itself.
std::vector<std::uint8_t> BigEndian(const std::vector<float>& values)
{
    std::vector<std::uint8_t> bytes;
    for (float v : values) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(bits >> shift));
    }
    return bytes;
}

} // namespace

TEST(ProductModel, CellAtFindsTheCellHoldingAPosition)
{
    // A global 4 x 8 grid (45 degree cells) and a regional 10 x 20 one of
    // half-degree cells over 30..35 N, 10..20 E.
    const TProductModel global = FloatModel(4, 8, std::vector<float>(32, 1.0f));
    // The extent reads north, south, west, east: 5 degrees over 10 rows and 10 degrees over 20
    // columns.
    const TProductModel regional = FloatModel(10, 20, std::vector<float>(200, 1.0f), {35, 30, 10, 20});
    // Holds the model by reference, so both grids must stay in scope while the table is used.
    struct Case { const char* name; const TProductModel& model; double lat, lon; bool found; int row, column; };
    // Longitude 190 is -170, 10 degrees from the west edge and so in column 0; -190 is 170, 350
    // degrees along, and 350 / 45 falls in column 7. In the regional grid (35 - 32.25) / 0.5 = 5.5
    // gives row 5.
    const Case cases[] = {
        {"north-west corner", global, 90, -180, true, 0, 0},
        {"just inside the south-east", global, -89.99, 179.99, true, 3, 7},
        {"cell edges go to the cell south and east", global, 45, 0, true, 1, 4},
        {"longitudes wrap", global, 10, 190, true, 1, 0},
        {"negative wrap", global, 10, -190, true, 1, 7},
        {"south of the grid", global, -90.5, 0, false, 0, 0},
        {"NaN", global, NaN, 0, false, 0, 0},
        {"regional inside", regional, 34.9, 10.1, true, 0, 0},
        {"regional centre", regional, 32.25, 15.25, true, 5, 10},
        {"regional outside west", regional, 32, 9.9, false, 0, 0},
        {"regional outside north", regional, 35.1, 15, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int32_t row = -1, column = -1;
        EXPECT_EQ(c.model.CellAt(c.lat, c.lon, row, column), c.found) << c.name;
        // Row and column are compared only when a cell was found; nothing is asked of them
        // otherwise.
        if (c.found) {
            EXPECT_EQ(row, c.row) << c.name;
            EXPECT_EQ(column, c.column) << c.name;
        }
    }
}

TEST(ProductModel, CellCentresLieInsideTheirCells)
{
    const TProductModel regional = FloatModel(10, 20, std::vector<float>(200, 1.0f), {35, 30, 10, 20});
    double lat = 0, lon = 0;
    // The last cell: 35 - 9.5 * 0.5 = 30.25 and 10 + 19.5 * 0.5 = 19.75. Looking that position up
    // again must lead back to the same cell.
    regional.CellCentre(9, 19, lat, lon);
    EXPECT_DOUBLE_EQ(lat, 30.25);
    EXPECT_DOUBLE_EQ(lon, 19.75);
    std::int32_t row = 0, column = 0;
    ASSERT_TRUE(regional.CellAt(lat, lon, row, column));
    EXPECT_EQ(row, 9);
    EXPECT_EQ(column, 19);
}

TEST(ProductModel, ValuesOfEachCellType)
{
    const std::vector<std::uint8_t> floats = BigEndian({0.5f, -32767.0f, 0.0f});
    // Two bytes a cell, high byte first: FD DA is 253 * 256 + 218 = 64986.
    const std::vector<std::uint8_t> indices = {0x00, 0x00, 0xFD, 0xDA, 0xFF, 0xFF};
    TProductModel model;
    model.Rows = 1;
    model.Columns = 3;
    model.CellType = TCellType::Float32BE;
    model.Cells = floats.data();
    EXPECT_FLOAT_EQ(model.ValueAt(0, 0), 0.5f);
    EXPECT_TRUE(std::isnan(model.ValueAt(0, 1))) << "the fill value is missing";
    EXPECT_EQ(model.ValueAt(0, 2), 0.0f) << "zero is a value, shown black";

    // Type and pointer change together: three indices take 6 bytes, where three floats take 12.
    model.CellType = TCellType::Index16BE;
    model.Cells = indices.data();
    EXPECT_NEAR(model.ValueAt(0, 0), 0.01f, 1e-7);
    EXPECT_NEAR(model.ValueAt(0, 1), 59.998f, 0.01f) << "index 64986, the top of the scale";
    EXPECT_EQ(model.IndexAt(0, 2), 65535);
}

TEST(ValueText, ThreeSignificantDigits)
{
    struct Case { double value; const char* text; };
    // Rounding can add a digit: 0.0099999998 must give 0.0100 and 999.6 must give 1000. Whole
    // numbers keep their digits beyond three, as in 1234, and very small values switch to an
    // exponent.
    const Case cases[] = {
        {0.0596, "0.0596"}, {0.01, "0.0100"}, {25.34, "25.3"}, {1234.4, "1234"}, {-1.5, "-1.50"},
        {0, "0"}, {0.00001234, "1.23e-05"}, {59.998, "60.0"}, {0.0099999998, "0.0100"}, {999.6, "1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignificantText(c.value), c.text) << c.value;
}

TEST(ValueText, NamesTheVariableAndUnitsOrNoData)
{
    const TProductModel model = FloatModel(1, 1, {0.0596f});
    EXPECT_EQ(CellValueText(model, 0.0596f), "chlor_a 0.0596 mg m^-3");
    // Without a value the units are left out as well.
    EXPECT_EQ(CellValueText(model, NaN), "chlor_a no data");
}

TEST(ProductStatistics, CountsAndRangeOfTheValidCells)
{
    const TProductModel floats = FloatModel(2, 3, {1, 2, NaN, 6, NaN, 3});
    const TProductStatistics f = ComputeStatistics(floats);
    EXPECT_EQ(f.Valid, 4u);
    EXPECT_EQ(f.Missing, 2u);
    EXPECT_DOUBLE_EQ(f.Min, 1);
    // (1 + 2 + 6 + 3) / 4 = 3; dividing by all six cells would give 2.
    EXPECT_DOUBLE_EQ(f.Mean, 3);
    EXPECT_DOUBLE_EQ(f.Max, 6);

    // Index cells: every index is a value; the histogram path must weigh
    // repeated indices.
    const std::vector<std::uint8_t> indices = {0, 0, 0, 0, 0xFD, 0xDA};
    TProductModel model;
    model.Rows = 1;
    model.Columns = 3;
    model.CellType = TCellType::Index16BE;
    model.Cells = indices.data();
    const TProductStatistics i = ComputeStatistics(model);
    EXPECT_EQ(i.Valid, 3u);
    EXPECT_EQ(i.Missing, 0u);
    EXPECT_NEAR(i.Min, 0.01, 1e-7);
    EXPECT_NEAR(i.Max, 59.998, 0.01);
    // Index 0 occurs twice, so the mean is near 20; counting each distinct index once would give
    // about 30. Using the computed maximum allows a tighter tolerance than the rounded 59.998
    // would.
    EXPECT_NEAR(i.Mean, (2 * 0.01 + i.Max) / 3, 1e-6);

    // A model with nothing set must give a count of zero.
    const TProductModel empty;
    EXPECT_EQ(ComputeStatistics(empty).Valid, 0u);
}

TEST(ProductModel, TheMissingIndexHoldsNoValue)
{
    // Index 65535 stands over land and where nothing was measured; its
    // neighbours are values like any other.
    struct Case { std::uint16_t index; bool missing; const char* text; };
    // 65534 lies above 64986, the top of the scale, and still reads as a value; only 65535 is
    // missing.
    const Case cases[] = {
        {65535, true, "chlor_a no data"},
        {65534, false, "chlor_a 64.6 mg m^-3"},
        {64986, false, "chlor_a 60.0 mg m^-3"},
        {0, false, "chlor_a 0.0100 mg m^-3"},
    };
    std::vector<std::uint8_t> cells;
    for (const Case& c : cases) {
        cells.push_back(std::uint8_t(c.index >> 8));
        cells.push_back(std::uint8_t(c.index & 0xFF));
    }
    TProductModel model;
    model.Rows = 1;
    // Taken from the table, with one column for each case, so the column number also finds the
    // expected entry.
    model.Columns = std::int32_t(std::size(cases));
    model.CellType = TCellType::Index16BE;
    model.Variable = "chlor_a";
    model.Units = "mg m^-3";
    model.Cells = cells.data();
    for (std::int32_t column = 0; column < model.Columns; ++column) {
        const Case& c = cases[column];
        SCOPED_TRACE(c.index);
        // The missing test, the value and the text must agree on the same cell, while IndexAt
        // still returns the stored number.
        EXPECT_EQ(model.IsMissingCell(0, column), c.missing);
        EXPECT_EQ(std::isnan(model.ValueAt(0, column)), c.missing);
        EXPECT_EQ(CellValueText(model, model.ValueAt(0, column)), c.text);
        EXPECT_EQ(model.IndexAt(0, column), c.index) << "the stored index stays for the picture";
    }
}

TEST(ProductStatistics, TheMissingIndexCountsAsMissing)
{
    // Two land cells among three values: they add nothing to the range or
    // the mean, whose top would otherwise be about 64.6.
    const std::vector<std::uint8_t> indices = {0xFF, 0xFF, 0, 0, 0xFD, 0xDA, 0xFF, 0xFF, 0, 0};
    TProductModel model;
    model.Rows = 1;
    model.Columns = 5;
    model.CellType = TCellType::Index16BE;
    model.Cells = indices.data();
    const TProductStatistics s = ComputeStatistics(model);
    EXPECT_EQ(s.Valid, 3u);
    EXPECT_EQ(s.Missing, 2u);
    EXPECT_NEAR(s.Min, 0.01, 1e-7);
    EXPECT_NEAR(s.Max, 59.998, 0.01);
    // Divided by the three valid cells, not all five: (0.01 + 0.01 + 59.998) / 3 is about 20.
    EXPECT_NEAR(s.Mean, (2 * 0.01 + s.Max) / 3, 1e-6);
}
