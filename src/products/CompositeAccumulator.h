// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CompositeWindow.h"
#include "ProductModel.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quorin {

// How a composite reduces the products' values of one cell.
enum class TCompositeMethod : std::uint8_t { Mean, GeometricMean, Min, Max, Count };

// "mean", "geometric-mean", "min", "max", "count".
const char* CompositeMethodName(TCompositeMethod method);
bool CompositeMethodByName(const std::string& name, TCompositeMethod& method);
// "mean, geometric-mean, min, max, count", for messages.
const char* CompositeMethodNames();

// The per-cell state of a composite over a window of one grid, fed one
// product at a time so that only one product's cells are held at once.
// A value counts for a cell when it is valid, and for the geometric mean
// only when it is also above zero (its logarithm is taken); the count of a
// cell is the number of products whose value counted, so that the count
// always says how many values the result of the cell comes from. A cell
// without a counted value is missing in every method but count, where it
// is 0.
//
// The sums of the means are kept in double per cell: a float sum of
// thousands of products loses the last digits of the mean, and Kahan
// compensation would cost the same 8 bytes a cell. With the 2-byte count
// the mean takes 10 bytes a cell (373 MB over the 4 km grid's 37.3 M
// cells), min and max 6, count 2.
class TCompositeAccumulator {
public:
    // The counts are 16-bit, and a reader may take the largest for the
    // type's default fill: no more products than this are taken.
    static constexpr std::uint32_t MostProducts = std::numeric_limits<std::uint16_t>::max() - 1;

    TCompositeAccumulator(TCompositeWindow window, TCompositeMethod method);

    // Adds the window's cells of a model on the window's grid. False, and
    // nothing added, when MostProducts have been taken already.
    bool Add(const TProductModel& model);

    const TCompositeWindow& Window() const { return FWindow; }
    TCompositeMethod Method() const { return FMethod; }
    std::uint32_t Products() const { return FProducts; }
    // Bytes of per-cell state.
    std::size_t StateBytes() const;

    // One row of the window (0 is its first): the results, NaN where no
    // value counted (for count: the count itself), and the counts.
    void ResultRow(std::int32_t row, float* values, std::uint16_t* counts) const;

private:
    void AddCell(std::size_t cell, float value);

    TCompositeWindow FWindow;
    TCompositeMethod FMethod;
    std::uint32_t FProducts = 0;
    std::vector<std::uint16_t> FCounts;
    std::vector<double> FSums;    // mean: values; geometric mean: their logarithms
    std::vector<float> FExtremes; // min or max
};

} // namespace quorin
