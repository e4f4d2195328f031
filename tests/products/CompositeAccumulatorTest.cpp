// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeAccumulator.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace quorin;

namespace {

// Builds small grids in memory, folds them into one composite cell by cell, and holds the result
// against figures worked out by hand. The path is the same throughout: a window is taken from one
// model without a region, products go in through Add, and values with their counts come out
// through ResultRow. The models only point at cells held beside them, so they must outlive the
// calls that read them. Besides the reductions, the tests pin down the precision of long sums, the
// refusal of one product too many and the round trip of method names.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A global grid of native float cells, NaN where missing.
struct FloatModel {
    FloatModel(std::int32_t rows, std::int32_t columns, std::vector<float> cells) : Cells(std::move(cells))
    {
        Model.Rows = rows;
        Model.Columns = columns;
        Model.CellType = TCellType::Float32;
        // Taken from the member after the move, so the pointer refers to the buffer this object
        // holds; Model must not be used once Cells is gone or resized.
        Model.Cells = reinterpret_cast<const std::uint8_t*>(Cells.data());
    }
    std::vector<float> Cells;
    TProductModel Model;
};

// Big-endian raw floats with the fill value, as raw products store them.
struct RawFloatModel {
    RawFloatModel(std::int32_t rows, std::int32_t columns, const std::vector<float>& values)
    {
        for (float v : values) {
            std::uint32_t word = 0;
            // A NaN goes in as -32767, the fill value, so the accumulator has to recognise it as
            // missing itself.
            const float stored = std::isnan(v) ? -32767.0f : v;
            std::memcpy(&word, &stored, 4);
            // Highest byte first: 1.0f is 0x3F800000 and is stored as 3F 80 00 00. The shift must
            // be signed, as the loop ends when it reaches -8.
            for (int shift = 24; shift >= 0; shift -= 8)
                Bytes.push_back(std::uint8_t(word >> shift));
        }
        Model.Rows = rows;
        Model.Columns = columns;
        Model.CellType = TCellType::Float32BE;
        // Set only after the last push_back, since a growing vector moves its bytes.
        Model.Cells = Bytes.data();
    }
    std::vector<std::uint8_t> Bytes;
    TProductModel Model;
};

struct Result {
    std::vector<float> Values;
    std::vector<std::uint16_t> Counts;
};

// Adds the models in list order and gathers the rows into one flat array. The list must not be
// empty, because its first model sets the window.
Result Reduce(TCompositeMethod method, const std::vector<const TProductModel*>& models)
{
    TCompositeAccumulator composite(CompositeWindow(*models.front(), std::nullopt), method);
    for (const TProductModel* m : models)
        EXPECT_TRUE(composite.Add(*m));
    const std::size_t width = composite.Window().Columns.size();
    const std::size_t cells = composite.Window().CellCount();
    Result r{std::vector<float>(cells), std::vector<std::uint16_t>(cells)};
    // ResultRow fills one row at a time, so row r starts at r * width: in a 2 x 3 window the
    // second row begins at element 3.
    for (std::int32_t row = 0; row < composite.Window().Rows; ++row)
        composite.ResultRow(row, r.Values.data() + row * width, r.Counts.data() + row * width);
    return r;
}

} // namespace

// Three products over six cells, one of them stored raw with fill values:
// a cell missing everywhere, one valid once, zeros and negatives that the
// geometric mean leaves out (and its count with them).
TEST(CompositeAccumulator, EachMethodReducesTheValidValuesOfEachCell)
{
    const FloatModel a(2, 3, {1.0f, NaN, 0.0f, -2.0f, NaN, 4.0f});
    const RawFloatModel b(2, 3, {3.0f, NaN, 2.0f, 8.0f, NaN, 1.0f});
    const FloatModel c(2, 3, {9.0f, 5.0f, 8.0f, 2.0f, NaN, 0.25f});
    struct Case {
        TCompositeMethod method;
        std::vector<float> values;
        std::vector<std::uint16_t> counts;
    };
    // Cell 0 holds 1, 3 and 9: mean 13/3, geometric mean the cube root of 27. Cell 2 holds 0, 2
    // and 8: the geometric mean drops the zero, giving sqrt(16) = 4 and a count of 2. In the cell
    // missing everywhere Count gives 0, where the other methods give NaN.
    const std::vector<Case> cases = {
        {TCompositeMethod::Mean, {13.0f / 3, 5.0f, 10.0f / 3, 8.0f / 3, NaN, 5.25f / 3}, {3, 1, 3, 3, 0, 3}},
        {TCompositeMethod::GeometricMean, {3.0f, 5.0f, 4.0f, 4.0f, NaN, 1.0f}, {3, 1, 2, 2, 0, 3}},
        {TCompositeMethod::Min, {1.0f, 5.0f, 0.0f, -2.0f, NaN, 0.25f}, {3, 1, 3, 3, 0, 3}},
        {TCompositeMethod::Max, {9.0f, 5.0f, 8.0f, 8.0f, NaN, 4.0f}, {3, 1, 3, 3, 0, 3}},
        {TCompositeMethod::Count, {3, 1, 3, 3, 0, 3}, {3, 1, 3, 3, 0, 3}},
    };
    for (const Case& c_ : cases) {
        SCOPED_TRACE(CompositeMethodName(c_.method));
        const Result r = Reduce(c_.method, {&a.Model, &b.Model, &c.Model});
        ASSERT_EQ(r.Values.size(), c_.values.size());
        for (std::size_t i = 0; i < c_.values.size(); ++i) {
            SCOPED_TRACE(i);
            // NaN compares unequal to itself and needs its own check. For the rest the tolerance
            // is relative, so an expected 0 has to be met exactly.
            if (std::isnan(c_.values[i]))
                EXPECT_TRUE(std::isnan(r.Values[i])) << r.Values[i];
            else
                EXPECT_NEAR(r.Values[i], c_.values[i], 1e-6f * std::fabs(c_.values[i]));
            EXPECT_EQ(r.Counts[i], c_.counts[i]);
        }
    }
}

// Sums of many products near a large value keep the mean's digits that a
// float sum would lose.
TEST(CompositeAccumulator, TheMeanOfManyProductsKeepsItsDigits)
{
    const FloatModel big(1, 1, {1000.0f});
    // Floats near 1000 lie about 0.00006 apart, so this is stored as roughly 1000.00012. The sum
    // passes 16.7 million, where floats are 2 apart and the small part would vanish.
    const FloatModel small(1, 1, {1000.0001f});
    TCompositeAccumulator composite(CompositeWindow(big.Model, std::nullopt), TCompositeMethod::Mean);
    for (int i = 0; i < 20000; ++i)
        composite.Add(i % 2 ? small.Model : big.Model);
    float value = 0;
    std::uint16_t count = 0;
    composite.ResultRow(0, &value, &count);
    EXPECT_EQ(count, 20000);
    // Worked out from the float actually stored, not from the decimal 1000.0001.
    EXPECT_FLOAT_EQ(value, float((1000.0 + double(1000.0001f)) / 2));
}

// The 16-bit counts hold every product taken; one more is refused and
// leaves the composite as it was.
TEST(CompositeAccumulator, NoMoreProductsThanTheCountsHoldAreTaken)
{
    const FloatModel one(1, 1, {2.0f});
    TCompositeAccumulator composite(CompositeWindow(one.Model, std::nullopt), TCompositeMethod::Mean);
    for (std::uint32_t i = 0; i < TCompositeAccumulator::MostProducts; ++i)
        ASSERT_TRUE(composite.Add(one.Model));
    EXPECT_FALSE(composite.Add(one.Model));
    float value = 0;
    std::uint16_t count = 0;
    composite.ResultRow(0, &value, &count);
    // The mean of equal values stays 2 whether or not the refused product was added; the cell's
    // count and Products() are what would show it.
    EXPECT_EQ(count, TCompositeAccumulator::MostProducts);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(composite.Products(), TCompositeAccumulator::MostProducts);
}

TEST(CompositeAccumulator, MethodNamesReadBack)
{
    for (TCompositeMethod m : {TCompositeMethod::Mean, TCompositeMethod::GeometricMean, TCompositeMethod::Min,
                               TCompositeMethod::Max, TCompositeMethod::Count}) {
        SCOPED_TRACE(CompositeMethodName(m));
        TCompositeMethod back{};
        ASSERT_TRUE(CompositeMethodByName(CompositeMethodName(m), back));
        EXPECT_EQ(back, m);
    }
    TCompositeMethod any{};
    EXPECT_FALSE(CompositeMethodByName("median", any));
    // Lookup is by the exact spelling CompositeMethodName gives; a capital letter is enough to be
    // refused.
    EXPECT_FALSE(CompositeMethodByName("Mean", any));
}
