// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

// The figures of a region worked out the plain way, to hold the program's
// figures against: every cell of a regular grid visited, its centre placed
// by the grid's own steps, the longitude walked into the box a turn at a
// time, the sums in double, the valid values sorted whole and the
// percentiles read as numpy's default (linear) method reads them.
namespace regionreference {

struct Grid {
    int Rows = 0, Columns = 0;
    double North = 90, South = -90, West = -180, East = 180;
    std::vector<float> Values; // row 0 (north) first; NaN where missing
};

struct Box {
    double West, South, East, North;
};

struct Figures {
    std::uint64_t Cells = 0, Valid = 0, Missing = 0;
    double Min = NAN, Max = NAN, Mean = NAN, AreaWeightedMean = NAN, GeometricMean = NAN, Median = NAN;
    double Percentiles[4] = {NAN, NAN, NAN, NAN};
};

inline bool InLongitudes(double lon, const Box& box)
{
    const double east = box.West > box.East ? box.East + 360 : box.East;
    while (lon < box.West)
        lon += 360;
    while (lon - 360 >= box.West)
        lon -= 360;
    return lon <= east || lon + 360 <= east;
}

inline double Percentile(const std::vector<double>& sorted, double fraction)
{
    const double h = fraction * double(sorted.size() - 1);
    const std::size_t i = std::size_t(h);
    if (i + 1 >= sorted.size())
        return sorted.back();
    return sorted[i] + (h - double(i)) * (sorted[i + 1] - sorted[i]);
}

// The figures of the cells (row, column) that `inside` takes.
template <class Inside>
Figures ComputeWhere(const Grid& grid, const Inside& inside, bool logarithmic)
{
    Figures f;
    std::vector<double> valid;
    double sum = 0, weighted = 0, weights = 0, logs = 0;
    std::uint64_t positive = 0;
    const double height = (grid.North - grid.South) / grid.Rows;
    for (int r = 0; r < grid.Rows; ++r) {
        const double lat = grid.North - (r + 0.5) * height;
        for (int c = 0; c < grid.Columns; ++c) {
            if (!inside(r, c))
                continue;
            ++f.Cells;
            const double v = grid.Values[std::size_t(r) * grid.Columns + c];
            if (std::isnan(v))
                continue;
            valid.push_back(v);
            sum += v;
            const double w = std::cos(lat * std::numbers::pi / 180);
            weighted += w * v;
            weights += w;
            if (v > 0) {
                logs += std::log(v);
                ++positive;
            }
        }
    }
    f.Valid = valid.size();
    f.Missing = f.Cells - f.Valid;
    if (valid.empty())
        return f;
    std::sort(valid.begin(), valid.end());
    f.Min = valid.front();
    f.Max = valid.back();
    f.Mean = sum / double(valid.size());
    f.AreaWeightedMean = weighted / weights;
    if (logarithmic && positive > 0)
        f.GeometricMean = std::exp(logs / double(positive));
    f.Median = Percentile(valid, 0.5);
    const double levels[4] = {0.05, 0.25, 0.75, 0.95};
    for (int k = 0; k < 4; ++k)
        f.Percentiles[k] = Percentile(valid, levels[k]);
    return f;
}

inline Figures Compute(const Grid& grid, const Box& box, bool logarithmic)
{
    const double height = (grid.North - grid.South) / grid.Rows, width = (grid.East - grid.West) / grid.Columns;
    return ComputeWhere(
        grid,
        [&](int r, int c) {
            const double lat = grid.North - (r + 0.5) * height;
            return lat >= box.South && lat <= box.North && InLongitudes(grid.West + (c + 0.5) * width, box);
        },
        logarithmic);
}

// The values (NaN too) of the cells whose centres lie in the box.
inline std::vector<float> ValuesIn(const Grid& grid, const Box& box)
{
    std::vector<float> values;
    const double height = (grid.North - grid.South) / grid.Rows, width = (grid.East - grid.West) / grid.Columns;
    for (int r = 0; r < grid.Rows; ++r) {
        const double lat = grid.North - (r + 0.5) * height;
        for (int c = 0; lat >= box.South && lat <= box.North && c < grid.Columns; ++c)
            if (InLongitudes(grid.West + (c + 0.5) * width, box))
                values.push_back(grid.Values[std::size_t(r) * grid.Columns + c]);
    }
    return values;
}

// Values spread over four decades, a few of them missing and a few at or
// below zero, none equal to a neighbour.
inline std::vector<float> Scattered(int rows, int columns, std::uint32_t seed)
{
    std::vector<float> values(std::size_t(rows) * columns);
    std::uint32_t state = seed;
    for (float& v : values) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = state >> 8;
        if (pick % 11 == 0)
            v = NAN;
        else if (pick % 37 == 0)
            v = -float(pick % 100) / 50.0f;
        else
            v = std::pow(10.0f, float(pick % 40000) / 10000.0f - 2.0f);
    }
    return values;
}

} // namespace regionreference
