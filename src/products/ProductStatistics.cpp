// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProductStatistics.h"

#include "ColourScale.h"
#include "Utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace quorin {

namespace {

// Min and Max mean something only while Valid is above 0, so the methods test it before they use
// them.
struct TAccumulator {
    std::uint64_t Valid = 0;
    std::uint64_t Missing = 0;
    long double Sum = 0;
    float Min = 0;
    float Max = 0;

    void Add(float value, std::uint64_t count = 1)
    {
        if (std::isnan(value)) {
            Missing += count;
            return;
        }
        // The first value sets the range; otherwise the starting zeros would take part, and cells
        // all above 2 would report a minimum of 0.
        if (Valid == 0)
            Min = Max = value;
        Min = std::min(Min, value);
        Max = std::max(Max, value);
        Sum += static_cast<long double>(value) * count;
        Valid += count;
    }

    void Merge(const TAccumulator& other)
    {
        // An empty part must not bring in its zeros. The range is merged before Valid is raised
        // below, because the test needs the count from before the merge.
        if (other.Valid > 0) {
            Min = Valid == 0 ? other.Min : std::min(Min, other.Min);
            Max = Valid == 0 ? other.Max : std::max(Max, other.Max);
        }
        Valid += other.Valid;
        Missing += other.Missing;
        Sum += other.Sum;
    }

    TProductStatistics Result() const
    {
        TProductStatistics s;
        s.Valid = Valid;
        s.Missing = Missing;
        // Without valid cells the range and mean stay 0, and nothing is divided by zero.
        if (Valid > 0) {
            s.Min = Min;
            s.Max = Max;
            s.Mean = double(Sum / Valid);
        }
        return s;
    }
};

// Index cells take one of 65536 values: count them, then add each value
// once; the missing index counts as missing.
void AddIndexCells(const TProductModel& model, TAccumulator& sum)
{
    // The table takes 65536 * 8 bytes, 512 KiB, so it is kept off the stack.
    auto counts = std::make_unique<std::array<std::uint64_t, 65536>>();
    counts->fill(0);
    const std::uint8_t* p = model.Cells;
    for (std::size_t i = 0, n = model.CellCount(); i < n; ++i, p += 2)
        ++(*counts)[(unsigned(p[0]) << 8) | p[1]];
    // k is wider than 16 bits because a 16-bit counter would wrap to 0 after 65535 and the loop
    // would not end.
    for (std::uint32_t k = 0; k < 65536; ++k)
        if ((*counts)[k])
            sum.Add(IsMissingIndex(std::uint16_t(k)) ? std::numeric_limits<float>::quiet_NaN() : ChlorophyllIndexValue(k),
                    (*counts)[k]);
}

void AddFloatCells(const TProductModel& model, std::size_t first, std::size_t end, TAccumulator& sum)
{
    const std::uint8_t* p = model.Cells + first * 4;
    const bool bigEndian = model.CellType == TCellType::Float32BE;
    for (std::size_t i = first; i < end; ++i, p += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        float value = std::bit_cast<float>(bigEndian ? Swap32(word) : word);
        if (bigEndian && model.IsFillValue(value))
            value = std::numeric_limits<float>::quiet_NaN();
        sum.Add(value);
    }
}

} // namespace

TProductStatistics ComputeStatistics(const TProductModel& model)
{
    // A model without cells gives all zeros even when its Summary is known, because that test
    // comes first.
    TAccumulator sum;
    if (!model.HasCells())
        return sum.Result();
    // Summed by the reader as it wrote the cells.
    if (model.Summary.Known) {
        sum.Valid = model.Summary.Valid;
        sum.Missing = model.Summary.Missing;
        sum.Sum = model.Summary.Sum;
        sum.Min = model.Summary.Min;
        sum.Max = model.Summary.Max;
        return sum.Result();
    }
    if (model.CellType == TCellType::Index16BE) {
        AddIndexCells(model, sum);
        return sum.Result();
    }
    // Float cells on every processor, a part each, the parts added in order.
    // The sums are of floats in a long double, exact for any values a
    // product holds, so the parts change nothing.
    const std::size_t count = model.CellCount();
    // Below 4194304 cells one part does; the 2160 x 4320 grid, with 9331200 cells, is shared out.
    // hardware_concurrency may return 0, which max turns into 1.
    const std::size_t parts = count < (std::size_t(1) << 22) ? 1 : std::max(1u, std::thread::hardware_concurrency());
    std::vector<TAccumulator> partial(parts);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < parts; ++k) {
        // Neighbouring parts share a bound, so no cell is skipped or counted twice: 10 cells in 3
        // parts give 0 to 3, 3 to 6 and 6 to 10, ends excluded.
        const auto add = [&model, &partial, k, parts, count] {
            AddFloatCells(model, count * k / parts, count * (k + 1) / parts, partial[k]);
        };
        if (k + 1 < parts)
            threads.emplace_back(add);
        else
            add();
    }
    // partial may be read only once the threads that write it are done.
    for (std::thread& thread : threads)
        thread.join();
    for (const TAccumulator& part : partial)
        sum.Merge(part);
    return sum.Result();
}

} // namespace quorin
