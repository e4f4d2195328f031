// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScale.h"
#include "LoadFeedback.h"
#include "ProductComparison.h"
#include "ProductError.h"
#include "ShareWork.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace quorin;

namespace {

// Compares pairs of small in-memory fields and checks both the resulting cells and the statistics
// drawn from them. Expected statistics come from hand-worked numbers or from a second, plain
// calculation given a mask of the compared cells. The tests follow a comparison from choosing its
// operation, through averaging a finer grid onto a coarser one, to refusing grids or variables
// that do not match. They also cover cancelling, and sharing the rows among threads, which uses a
// setting that outlasts the call and is put back afterwards.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A field of native float cells (NaN missing) over the whole globe.
TProductModel Field(std::int32_t rows, std::int32_t columns, std::vector<float> values,
                    TValueScale scale = TValueScale::Chlorophyll, const std::string& variable = "chlor_a")
{
    TProductModel model;
    model.Rows = rows;
    model.Columns = columns;
    model.Variable = variable;
    model.Scale = scale;
    model.CellType = TCellType::Float32;
    auto cells = std::make_shared<std::vector<float>>(std::move(values));
    // Pads a short list with NaN, so an empty list gives a field missing everywhere, and keeps the
    // buffer as large as the grid says. It must come before data() is taken, as resizing can move
    // the cells.
    cells->resize(std::size_t(rows) * std::size_t(columns), NaN);
    model.Cells = reinterpret_cast<const std::uint8_t*>(cells->data());
    // Cells is a bare pointer; this shared owner keeps the buffer alive after the function
    // returns.
    model.CellOwner = cells;
    return model;
}

// Equal to a relative 1e-5, NaN only to NaN.
void ExpectNear(double actual, double expected, const char* what)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
        return;
    }
    // The allowance does not shrink below 1e-5: an expected 200 allows 0.002, while an expected
    // 0.05 still allows 0.00001. Very small figures therefore have to be scaled before they are
    // passed in.
    EXPECT_NEAR(actual, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << what;
}

// The figures worked out with plain double loops over the cells marked
// compared, apart from the code under test: a sorted copy for the median,
// two passes for r. The ratio-based figures are NaN when a compared cell is
// not above zero in both.
TComparisonStatistics Independent(const std::vector<float>& p, const std::vector<float>& o,
                                  const std::vector<bool>& compared)
{
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    double difference = 0, logRatio = 0, absolute = 0;
    std::size_t count = 0;
    bool allAboveZero = true;
    std::vector<double> ratios, lp, lo;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!compared[i])
            continue;
        ++count;
        // Summed before the test for values above zero, so the mean difference covers all compared
        // cells, zeros and negatives too.
        difference += double(p[i]) - double(o[i]);
        // One such cell is enough to withhold all the ratio-based figures; the loop goes on only
        // to finish the count and the difference.
        if (!(p[i] > 0 && o[i] > 0)) {
            allAboveZero = false;
            continue;
        }
        ratios.push_back(double(p[i]) / o[i]);
        lp.push_back(std::log10(double(p[i])));
        lo.push_back(std::log10(double(o[i])));
        logRatio += lp.back() - lo.back();
        absolute += std::fabs(lp.back() - lo.back());
    }
    TComparisonStatistics s;
    s.Compared = count;
    // With nothing compared the mean is NaN instead of a division by zero.
    s.MeanDifference = count > 0 ? difference / double(count) : None;
    s.MedianRatio = s.Bias = s.MeanAbsoluteError = s.LogCorrelation = None;
    const std::size_t n = ratios.size();
    if (!allAboveZero || n == 0)
        return s;
    // Only the ratios are sorted. lp and lo must keep their cell order, because the correlation
    // pairs them by position.
    std::sort(ratios.begin(), ratios.end());
    double meanP = 0, meanO = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanP += lp[i] / double(n);
        meanO += lo[i] / double(n);
    }
    double spp = 0, soo = 0, spo = 0;
    for (std::size_t i = 0; i < n; ++i) {
        spp += (lp[i] - meanP) * (lp[i] - meanP);
        soo += (lo[i] - meanO) * (lo[i] - meanO);
        spo += (lp[i] - meanP) * (lo[i] - meanO);
    }
    // Five ratios give the one at position 2; four give the mean of those at positions 1 and 2.
    s.MedianRatio = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    // Averaged as logarithms and raised back, so ratios of 2 and 0.5 cancel to a bias of 1.
    s.Bias = std::pow(10.0, logRatio / double(n));
    // The absolute logarithms do not cancel: the same ratios of 2 and 0.5 give 2, and full
    // agreement gives 1.
    s.MeanAbsoluteError = std::pow(10.0, absolute / double(n));
    // A single cell, or a side with no spread, makes this 0/0, which is NaN.
    s.LogCorrelation = spo / std::sqrt(spp * soo);
    return s;
}

// The cells a ratio, a log-ratio or a percent compares.
std::vector<bool> AboveZeroInBoth(const std::vector<float>& p, const std::vector<float>& o)
{
    std::vector<bool> compared(p.size());
    // A NaN is not greater than zero, so missing cells drop out without a check of their own.
    for (std::size_t i = 0; i < p.size(); ++i)
        compared[i] = p[i] > 0 && o[i] > 0;
    return compared;
}

void ExpectFigures(const TComparisonStatistics& actual, const TComparisonStatistics& expected)
{
    // The number of cells must match exactly; the figures computed from them only to the tolerance
    // of ExpectNear.
    EXPECT_EQ(actual.Compared, expected.Compared);
    ExpectNear(actual.MeanDifference, expected.MeanDifference, "mean difference");
    ExpectNear(actual.MedianRatio, expected.MedianRatio, "median ratio");
    ExpectNear(actual.Bias, expected.Bias, "bias");
    ExpectNear(actual.MeanAbsoluteError, expected.MeanAbsoluteError, "mean absolute error");
    ExpectNear(actual.LogCorrelation, expected.LogCorrelation, "correlation");
}

// Answers "go on" to the first questions, then "stop".
class StoppingFeedback : public TLoadFeedback {
public:
    explicit StoppingFeedback(int questions) : FLeft(questions) {}
    // The count is read before it is lowered: starting from 1, the first call sees 1 and goes on,
    // the second sees 0 and stops.
    bool Cancelled() const override { return FLeft-- <= 0; }
    void ShowMessage(const std::string&) override {}

private:
    // Mutable because Cancelled is const yet uses up an answer; atomic so that questions from
    // several threads are each counted.
    mutable std::atomic<int> FLeft;
};

} // namespace

TEST(ProductComparison, OperationsAreNamedAndTheDefaultFollowsTheScale)
{
    struct Case { TValueScale scale; TComparison expected; };
    const Case cases[] = {
        {TValueScale::Chlorophyll, TComparison::LogRatio},
        {TValueScale::Logarithmic, TComparison::LogRatio},
        {TValueScale::Linear, TComparison::Difference},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scale));
        EXPECT_EQ(DefaultComparison(Field(1, 1, {1}, c.scale)), c.expected);
    }
    for (const char* name : {"difference", "ratio", "log-ratio", "percent"}) {
        SCOPED_TRACE(name);
        TComparison comparison{};
        ASSERT_TRUE(ComparisonByName(name, comparison));
        // Compares the text, not the pointers, so reading a name and writing it again must give
        // the same spelling.
        EXPECT_STREQ(ComparisonName(comparison), name);
    }
    TComparison comparison{};
    EXPECT_FALSE(ComparisonByName("logratio", comparison));
}

TEST(ProductComparison, MedianTakesTheMiddleOrTheMeanOfTheTwoMiddleValues)
{
    struct Case { std::vector<float> values; double median; };
    // An empty list has no median and gives NaN. The lists are unsorted on purpose: 5, 5, 1, 9, 9,
    // 0 sorts to 0, 1, 5, 5, 9, 9, whose two middle values average 5.
    const std::vector<Case> cases = {
        {{}, NaN},
        {{7}, 7},
        {{3, 1, 2}, 2},
        {{4, 1, 3, 2}, 2.5},
        {{5, 5, 1, 9, 9, 0}, 5},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.values.size());
        ExpectNear(MedianOf(c.values), c.median, "median");
    }
}

TEST(ProductComparison, AProductAgainstItselfAgreesEverywhere)
{
    struct Case { TValueScale scale; std::vector<float> values; std::uint64_t valid; };
    const std::vector<Case> cases = {
        {TValueScale::Chlorophyll, {0.05f, 0.2f, NaN, 1.5f, 12.0f, 0.01f, NaN, 3.0f}, 6},
        {TValueScale::Linear, {2.0f, 7.5f, NaN, 11.0f, 4.25f, 9.0f, 1.0f, NaN}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scale));
        const TProductModel model = Field(2, 4, c.values, c.scale);
        // The operation follows the scale, so the chlorophyll case runs as a log-ratio and the
        // linear one as a difference.
        const TProductComparison result = CompareProducts(model, model, DefaultComparison(model));
        const TComparisonStatistics& s = result.Statistics;
        EXPECT_EQ(s.Compared, c.valid);
        // x - x and x / x are exact in floating point, so these two must match exactly. The
        // figures below pass through logarithms, powers or roots and may be off in the last
        // digits.
        EXPECT_EQ(s.MeanDifference, 0);
        EXPECT_EQ(s.MedianRatio, 1);
        EXPECT_DOUBLE_EQ(s.Bias, 1);
        EXPECT_DOUBLE_EQ(s.MeanAbsoluteError, 1);
        EXPECT_DOUBLE_EQ(s.LogCorrelation, 1);
        // A cell is missing in the result exactly where it is missing in the input.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(std::isnan(result.Cells[i]), std::isnan(c.values[i])) << i;
    }
}

// Every figure comes from the cells "Compared cells" counts: the valid
// pairs for a difference, those above zero in both for the other
// operations. Where a difference compares a cell not above zero, no ratio
// can be taken over its compared cells.
TEST(ProductComparison, EveryFigureIsTakenOverTheComparedCells)
{
    // Missing cells on either side, zeros and negatives among the valid.
    const std::vector<float> mixedP = {0.12f, 3.4f, NaN, 0.0f, 8.8f, 0.7f, -1.0f, 2.2f, 0.05f, 14.0f, 0.3f, 6.1f};
    // Cells 2 and 4 lack one side, and cells 3, 6 and 7 hold a zero or a negative. A difference
    // thus compares 10 of the 12 cells, the other operations 7.
    const std::vector<float> mixedO = {0.10f, 4.1f, 1.0f, 0.2f, NaN, 0.9f, 0.5f, 0.0f, 0.07f, 9.5f, 0.33f, 1.9f};
    // Missing cells, every valid one above zero.
    const std::vector<float> aboveP = {0.12f, 3.4f, NaN, 0.4f, 8.8f, 0.7f, 1.0f, 2.2f, 0.05f, 14.0f, 0.3f, 6.1f};
    // Here all four operations compare the same 10 cells, so a difference yields the ratio-based
    // figures as well.
    const std::vector<float> aboveO = {0.10f, 4.1f, 1.0f, 0.2f, NaN, 0.9f, 0.5f, 7.0f, 0.07f, 9.5f, 0.33f, 1.9f};
    // cell is the operation's formula for one pair in double; needsAboveZero says whether pairs
    // with a zero or negative are left out.
    struct Operation { TComparison operation; double (*cell)(double p, double o); bool needsAboveZero; };
    const Operation operations[] = {
        {TComparison::Difference, [](double a, double b) { return a - b; }, false},
        {TComparison::Ratio, [](double a, double b) { return a / b; }, true},
        {TComparison::LogRatio, [](double a, double b) { return std::log10(a / b); }, true},
        {TComparison::Percent, [](double a, double b) { return 100 * (a - b) / b; }, true},
    };
    struct Fixture { const char* name; const std::vector<float>& p; const std::vector<float>& o; };
    const Fixture fixtures[] = {{"mixed", mixedP, mixedO}, {"above zero", aboveP, aboveO}};
    for (const Fixture& f : fixtures)
        for (const Operation& c : operations) {
            SCOPED_TRACE(std::string(f.name) + " " + ComparisonName(c.operation));
            const TProductComparison result = CompareProducts(Field(3, 4, f.p), Field(3, 4, f.o), c.operation);
            ASSERT_EQ(result.Cells.size(), f.p.size());
            std::vector<bool> compared(f.p.size());
            for (std::size_t i = 0; i < f.p.size(); ++i) {
                const bool positive = f.p[i] > 0 && f.o[i] > 0;
                // The mask is built from the inputs, not from the result's NaN cells, so a cell
                // wrongly dropped or kept shows up in the cell check and in the figures.
                compared[i] = !std::isnan(f.p[i]) && !std::isnan(f.o[i]) && (!c.needsAboveZero || positive);
                ExpectNear(result.Cells[i], compared[i] ? c.cell(f.p[i], f.o[i]) : NaN, "cell");
            }
            ExpectFigures(result.Statistics, Independent(f.p, f.o, compared));
        }
}

TEST(ProductComparison, ZeroAndNegativeCellsStayOutOfRatios)
{
    // One row of pairs: (2, 0), (-1, 2), (0, 0), (4, 2).
    const TProductModel product = Field(1, 4, {2, -1, 0, 4}, TValueScale::Linear, "sst");
    const TProductModel other = Field(1, 4, {0, 2, 0, 2}, TValueScale::Linear, "sst");
    struct Case {
        TComparison operation;
        std::vector<float> cells;
        std::uint64_t compared;
        double meanDifference, medianRatio;
    };
    // The difference takes all four pairs: (2 - 3 + 0 + 2) / 4 = 0.25, with no median ratio
    // because some values are not above zero. The others keep only (4, 2), so even their mean
    // difference is 2, taken over that one cell.
    const std::vector<Case> cases = {
        {TComparison::Difference, {2, -3, 0, 2}, 4, 0.25, NaN},
        {TComparison::Ratio, {NaN, NaN, NaN, 2}, 1, 2, 2},
        {TComparison::LogRatio, {NaN, NaN, NaN, float(std::log10(2.0))}, 1, 2, 2},
        {TComparison::Percent, {NaN, NaN, NaN, 100}, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ComparisonName(c.operation));
        const TProductComparison result = CompareProducts(product, other, c.operation);
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            ExpectNear(result.Cells[i], c.cells[i], "cell");
        // The fields are linear, and the flag stays false even when the operation is a log-ratio.
        EXPECT_FALSE(result.Logarithmic);
        EXPECT_EQ(result.Statistics.Compared, c.compared);
        ExpectNear(result.Statistics.MeanDifference, c.meanDifference, "mean difference");
        ExpectNear(result.Statistics.MedianRatio, c.medianRatio, "median ratio");
    }
}

TEST(ProductComparison, AFinerGridIsAveragedOntoTheCoarserOne)
{
    // 4 x 8 fine cells over 2 x 4 coarse ones: each 2 x 2 block below is
    // one coarse cell, listed row by row.
    const float blocks[8][4] = {
        {1, 4, NaN, 16},   // geometric 4, arithmetic 7
        {2, 0, 8, NaN},    // the zero stays out of the geometric mean
        {0, -1, NaN, NaN}, // nothing above zero: missing when logarithmic
        {NaN, NaN, NaN, NaN},
        {5, 5, 5, 5},
        {0.5f, 2, NaN, NaN},
        {-2, NaN, NaN, NaN},
        {3, 12, NaN, NaN},
    };
    std::vector<float> fine(32, NaN);
    // Block b lies at coarse row b / 4 and column b % 4, and k runs through its four cells row by
    // row. For b = 5, k = 3 the fine row is 3 and the column 3, so the element is 3 * 8 + 3 = 27.
    for (int b = 0; b < 8; ++b)
        for (int k = 0; k < 4; ++k)
            fine[std::size_t(((b / 4) * 2 + k / 2) * 8 + (b % 4) * 2 + k % 2)] = blocks[b][k];
    // Over the values above zero only: the cube root of 1 * 4 * 16 is 4, and the square root of
    // 0.5 * 2 is 1.
    const std::vector<float> geometric = {4, 4, NaN, NaN, 5, 1, NaN, 6};
    // Over all valid values, zeros and negatives included: (2 + 0 + 8) / 3 for the second block,
    // (0 - 1) / 2 for the third.
    const std::vector<float> arithmetic = {7, 10.0f / 3, -0.5f, NaN, 5, 1.25f, -2, 7.5f};
    struct Case { TValueScale scale; bool fineIsProduct; std::vector<float> reduced; };
    // The operation is a difference in each case, so it is the field's scale that selects the kind
    // of mean.
    const std::vector<Case> cases = {
        {TValueScale::Chlorophyll, true, geometric},
        {TValueScale::Chlorophyll, false, geometric},
        {TValueScale::Logarithmic, true, geometric},
        {TValueScale::Linear, true, arithmetic},
        {TValueScale::Linear, false, arithmetic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.scale)) + (c.fineIsProduct ? " fine product" : " fine other"));
        const TProductModel fineModel = Field(4, 8, fine, c.scale);
        const TProductModel coarseModel = Field(2, 4, std::vector<float>(8, 2.0f), c.scale);
        const TProductModel& product = c.fineIsProduct ? fineModel : coarseModel;
        const TProductModel& other = c.fineIsProduct ? coarseModel : fineModel;
        const TProductComparison result = CompareProducts(product, other, TComparison::Difference);
        // The result takes the coarser grid, whichever side it is on.
        EXPECT_EQ(result.Rows, 2);
        EXPECT_EQ(result.Columns, 4);
        ASSERT_EQ(result.Cells.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            // The coarse field is 2 throughout, so the difference exposes the averaged value, and
            // its sign shows that product minus other is kept when the sides swap. NaN stays NaN
            // through the subtraction.
            const float reduced = c.reduced[i];
            ExpectNear(result.Cells[i], c.fineIsProduct ? reduced - 2 : 2 - reduced, "cell");
        }
    }
}

TEST(ProductComparison, GridsThatDoNotNestAndOtherVariablesAreRefused)
{
    const TProductModel base = Field(4, 8, std::vector<float>(32, 1.0f));
    // Its size divides the base grid evenly; only the extent, moved 10 degrees east, makes the two
    // not nest.
    TProductModel shifted = Field(2, 4, std::vector<float>(8, 1.0f));
    shifted.Extent.West = -170;
    shifted.Extent.East = 190;
    struct Case { TProductModel other; std::string message, reason; bool variables; };
    // Sizes in the messages read columns x rows, so Field(4, 8) appears as 8 x 4. The last case
    // has the same grid as the base, leaving the variable as the ground for refusal.
    const std::vector<Case> cases = {
        {Field(3, 6, std::vector<float>(18, 1.0f)), "Cannot compare grids of 8 x 4 and 6 x 3 cells",
         "8 x 4 and 6 x 3 cells do not divide each other", false},
        // Finer in rows, coarser in columns.
        {Field(8, 4, std::vector<float>(32, 1.0f)), "Cannot compare grids of 8 x 4 and 4 x 8 cells",
         "do not divide each other", false},
        {shifted, "Cannot compare grids of 8 x 4 and 4 x 2 cells", "west -170", false},
        {Field(4, 8, std::vector<float>(32, 1.0f), TValueScale::Linear, "sst"), "Cannot compare chlor_a with sst",
         "--variable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CompareProducts(base, c.other, TComparison::Difference);
            // Reached only if the call returns without throwing.
            ADD_FAILURE() << "compared";
        } catch (const EProductsNotComparable& error) {
            // Caught through the common base, the error must be exactly one of the two kinds:
            // different variables, or grids that do not nest.
            EXPECT_EQ(dynamic_cast<const EDifferentVariables*>(&error) != nullptr, c.variables);
            EXPECT_EQ(dynamic_cast<const EGridsDoNotNest*>(&error) != nullptr, !c.variables);
            EXPECT_EQ(error.what(), c.message);
            EXPECT_NE(ReasonOf(error).find(c.reason), std::string::npos) << ReasonOf(error);
        }
    }
}

TEST(ProductComparison, AStopAskedForEndsTheComparison)
{
    const TProductModel model = Field(2, 4, std::vector<float>(8, 1.0f));
    // At once, or after the first question: the last question comes after
    // the shared work, whichever thread did it.
    for (int questions : {0, 1}) {
        SCOPED_TRACE(questions);
        // Made anew for each round, because answering uses up its count.
        StoppingFeedback feedback(questions);
        EXPECT_THROW(CompareProducts(model, model, TComparison::Ratio, &feedback), ELoadCancelled);
    }
}

// Rows shared among threads give what one thread gives, to the last bit:
// the parts are merged in the order of the rows.
TEST(ProductComparison, SharingTheRowsChangesNoFigure)
{
    constexpr std::int32_t Rows = 512, Columns = 1024;
    std::vector<float> p(std::size_t(Rows) * Columns), o(p.size());
    // Every 97th cell of p is missing and every 89th of o is zero, so pairs are dropped at
    // differing places along the rows. The remaining values span about 0.01 to 50 and 0.02 to 60.
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = i % 97 == 0 ? NaN : 0.01f + float((i * 7919) % 5000) / 100;
        o[i] = i % 89 == 0 ? 0.0f : 0.02f + float((i * 104729) % 3000) / 50;
    }
    const TProductModel product = Field(Rows, Columns, p), other = Field(Rows, Columns, o);
    std::vector<TComparisonStatistics> results;
    for (unsigned threads : {1u, 4u}) {
        SetSharingThreads(threads);
        results.push_back(CompareProducts(product, other, TComparison::LogRatio).Statistics);
    }
    // Keeps the 4 threads set above from carrying over into tests that run later.
    SetSharingThreads(0);
    const TComparisonStatistics& a = results[0];
    const TComparisonStatistics& b = results[1];
    // Exact equality is meant: adding doubles in another order can change the last bits. It also
    // fails on NaN, so each figure has to be a real number.
    EXPECT_EQ(a.Compared, b.Compared);
    EXPECT_EQ(a.MeanDifference, b.MeanDifference);
    EXPECT_EQ(a.MedianRatio, b.MedianRatio);
    EXPECT_EQ(a.Bias, b.Bias);
    EXPECT_EQ(a.MeanAbsoluteError, b.MeanAbsoluteError);
    EXPECT_EQ(a.LogCorrelation, b.LogCorrelation);
    // Two runs could agree and both be wrong, so one is also held against the separate
    // calculation.
    ExpectFigures(a, Independent(p, o, AboveZeroInBoth(p, o)));
}

// Geometric means of many cells near the ends of the float range, and of
// index cells, which go through a table of the indices' values.
TEST(ProductComparison, GeometricMeansHoldAtTheEndsOfTheRangeAndForIndexCells)
{
    // 4 x 4 index cells in one block: land (the missing index) and two
    // indices, eight cells each but one.
    constexpr std::uint16_t Low = 1000, High = 50000;
    auto indexBytes = std::make_shared<std::vector<std::uint8_t>>();
    for (int i = 0; i < 16; ++i) {
        // One missing cell, seven of Low and eight of High, each stored high byte first: 1000
        // becomes 03 E8.
        const std::uint16_t index = i == 0 ? MissingIndex : i < 8 ? Low : High;
        indexBytes->push_back(std::uint8_t(index >> 8));
        indexBytes->push_back(std::uint8_t(index & 0xFF));
    }
    // Starts as a field of missing floats whose cell type, pointer and owner are then replaced.
    // The three belong together: a new owner releases the float buffer the old pointer referred
    // to.
    TProductModel indexModel = Field(4, 4, {});
    indexModel.CellType = TCellType::Index16BE;
    indexModel.Cells = indexBytes->data();
    indexModel.CellOwner = indexBytes;
    const double low = ChlorophyllIndexValue(Low), high = ChlorophyllIndexValue(High);
    // Each index weighs as often as it occurs, and the divisor is 15, not 16, because the missing
    // cell does not count.
    const double indexMean = std::exp((7 * std::log(low) + 8 * std::log(high)) / 15);

    struct Case { std::string name; TProductModel fine; double mean; };
    // Multiplying sixteen values of 3e37 would overflow even a double, and sixteen of 2e-37 would
    // sink to zero, so the mean cannot be had from a plain product.
    const std::vector<Case> cases = {
        {"huge", Field(4, 4, std::vector<float>(16, 3e37f)), 3e37},
        {"tiny", Field(4, 4, std::vector<float>(16, 2e-37f)), 2e-37},
        {"index", indexModel, indexMean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One cell of 1 makes the whole fine grid a single block, and the ratio equal to its
        // geometric mean.
        const TProductModel coarse = Field(1, 1, {1.0f});
        const TProductComparison result = CompareProducts(c.fine, coarse, TComparison::Ratio);
        ASSERT_EQ(result.Cells.size(), 1u);
        // Divided by the expected mean first, since the tolerance of at least 1e-5 would accept
        // almost anything near 2e-37.
        ExpectNear(result.Cells[0] / c.mean, 1, "geometric mean over the expected one");
    }
}
