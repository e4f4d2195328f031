#include "ProductStatistics.h"

#include "ColourScale.h"
#include "Utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace quorin {

namespace {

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
        if (Valid == 0)
            Min = Max = value;
        Min = std::min(Min, value);
        Max = std::max(Max, value);
        Sum += static_cast<long double>(value) * count;
        Valid += count;
    }

    TProductStatistics Result() const
    {
        TProductStatistics s;
        s.Valid = Valid;
        s.Missing = Missing;
        if (Valid > 0) {
            s.Min = Min;
            s.Max = Max;
            s.Mean = double(Sum / Valid);
        }
        return s;
    }
};

// Index cells take one of 65536 values: count them, then add each value once.
void AddIndexCells(const TProductModel& model, TAccumulator& sum)
{
    auto counts = std::make_unique<std::array<std::uint64_t, 65536>>();
    counts->fill(0);
    const std::uint8_t* p = model.Cells;
    for (std::size_t i = 0, n = model.CellCount(); i < n; ++i, p += 2)
        ++(*counts)[(unsigned(p[0]) << 8) | p[1]];
    for (std::uint32_t k = 0; k < 65536; ++k)
        if ((*counts)[k])
            sum.Add(ChlorophyllIndexValue(k), (*counts)[k]);
}

} // namespace

TProductStatistics ComputeStatistics(const TProductModel& model)
{
    TAccumulator sum;
    if (!model.HasCells())
        return sum.Result();
    if (model.CellType == TCellType::Index16BE) {
        AddIndexCells(model, sum);
        return sum.Result();
    }
    const std::uint8_t* p = model.Cells;
    const bool bigEndian = model.CellType == TCellType::Float32BE;
    for (std::size_t i = 0, n = model.CellCount(); i < n; ++i, p += 4) {
        std::uint32_t word = 0;
        std::memcpy(&word, p, 4);
        float value = std::bit_cast<float>(bigEndian ? Swap32(word) : word);
        if (bigEndian && value == model.FillValue)
            value = std::numeric_limits<float>::quiet_NaN();
        sum.Add(value);
    }
    return sum.Result();
}

} // namespace quorin
