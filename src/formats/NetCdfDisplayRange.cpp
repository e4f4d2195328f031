// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfDisplayRange.h"

#include "NetCdfFile.h"
#include "NetCdfVariableChoice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace quorin {

namespace {

// Chooses the value span and the scale a grid is displayed with. ChooseDisplayRange asks
// FirstUsable for a range, which tries the display attributes, then the valid range, then the
// cells themselves, and takes the first that passes Usable. If a logarithmic scale was asked for
// and none passes, the same search runs again for a linear one, and a unit span is the last
// resort.
struct TRange {
    double Low = 0;
    double High = 0;
};

bool Usable(const std::optional<TRange>& range, bool logarithmic)
{
    if (!range)
        return false;
    // Tested as floats because the result is stored as floats: 1 and 1.00000001 become equal and
    // are refused, and a low of 1e-50 becomes 0, which a logarithmic scale cannot use.
    const float low = float(range->Low), high = float(range->High);
    return std::isfinite(low) && std::isfinite(high) && low < high && (!logarithmic || low > 0);
}

std::optional<TRange> DisplayAttributes(const TNetCdfFile& file, int varid)
{
    const std::optional<double> low = file.Number(varid, "display_min");
    const std::optional<double> high = file.Number(varid, "display_max");
    if (!low || !high)
        return std::nullopt;
    return TRange{*low, *high};
}

// The valid range in stored units, unpacked like the cells.
std::optional<TRange> ValidRange(const TNetCdfFile& file, int varid)
{
    const std::vector<double> range = file.Numbers(varid, "valid_range");
    std::optional<double> low = file.Number(varid, "valid_min"), high = file.Number(varid, "valid_max");
    // A valid_range of exactly two numbers overrides valid_min and valid_max; one of another
    // length is ignored.
    if (range.size() == 2) {
        low = range[0];
        high = range[1];
    }
    if (!low || !high)
        return std::nullopt;
    const double scale = file.Number(varid, "scale_factor").value_or(1.0);
    const double offset = file.Number(varid, "add_offset").value_or(0.0);
    const double a = *low * scale + offset, b = *high * scale + offset;
    // A negative scale swaps the ends: 0 to 100 with scale -0.5 and offset 10 gives 10 and -40,
    // returned as -40 to 10.
    return TRange{std::min(a, b), std::max(a, b)};
}

// The smallest and largest valid cell; with `positive`, the smallest above
// zero.
std::optional<TRange> DataRange(const float* cells, std::size_t count, bool positive)
{
    // The limits start crossed, so if no cell counts low stays above high and the result is empty.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = cells[i];
        if (!std::isfinite(v) || (positive && !(v > 0)))
            continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (!(low <= high))
        return std::nullopt;
    return TRange{low, high};
}

bool SaysLogarithmic(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only the start of the text counts: "LOG10" matches, "natural log" does not.
    return text.rfind("log", 0) == 0;
}

std::optional<TRange> FirstUsable(const TNetCdfFile& file, int varid, const float* cells, std::size_t count, bool logarithmic)
{
    for (const std::optional<TRange>& range : {DisplayAttributes(file, varid), ValidRange(file, varid)})
        if (Usable(range, logarithmic))
            return range;
    const std::optional<TRange> data = DataRange(cells, count, logarithmic);
    return Usable(data, logarithmic) ? data : std::nullopt;
}

} // namespace

TDisplayRange ChooseDisplayRange(const TNetCdfFile& file, const TGridVariable& grid, const float* cells, std::size_t count)
{
    TDisplayRange display;
    if (grid.Name == "chlor_a")
        return display;
    bool logarithmic = SaysLogarithmic(file.Text(grid.Id, "display_scale"));
    std::optional<TRange> range = FirstUsable(file, grid.Id, cells, count, logarithmic);
    // For example, cells that are all negative offer no logarithmic range but may well give a
    // linear one.
    if (!range && logarithmic) {
        logarithmic = false;
        range = FirstUsable(file, grid.Id, cells, count, false);
    }
    if (!range) {
        // One value everywhere, or none at all: a unit span around it.
        const std::optional<TRange> data = DataRange(cells, count, false);
        // Cells that all hold 5 give 5 to 6; with no finite cell the span is 0 to 1.
        const double low = data ? data->Low : 0.0;
        range = TRange{low, low + 1};
    }
    display.Scale = logarithmic ? TValueScale::Logarithmic : TValueScale::Linear;
    display.Min = float(range->Low);
    display.Max = float(range->High);
    return display;
}

} // namespace quorin
