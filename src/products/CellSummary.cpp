// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellSummary.h"

#include <algorithm>
#include <limits>

namespace quorin {

void SummarizeCells(const float* cells, std::size_t count, TCellSummary& summary)
{
    constexpr std::size_t Piece = 256;
    TCellSummary part;
    part.Known = true;
    // The limits start the wrong way round so that the first valid cell replaces both. If there is
    // none they stay infinite, and MergeSummary ignores them because Valid is 0.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    for (std::size_t first = 0; first < count; first += Piece) {
        const std::size_t end = std::min(count, first + Piece);
        double sums[4] = {0, 0, 0, 0};
        std::uint64_t valid = 0;
        for (std::size_t i = first; i < end; ++i) {
            const float value = cells[i];
            // Only NaN differs from itself, so this skips the missing cells.
            if (value != value)
                continue;
            // Cells go to four sums in turn (cell 5 to sums[1]), so neighbouring additions do not
            // wait for one another.
            sums[i & 3] += value;
            low = std::min(low, value);
            high = std::max(high, value);
            ++valid;
        }
        part.Sum += static_cast<long double>((sums[0] + sums[1]) + (sums[2] + sums[3]));
        part.Valid += valid;
    }
    part.Missing = count - part.Valid;
    part.Min = low;
    part.Max = high;
    MergeSummary(summary, part);
}

void MergeSummary(TCellSummary& summary, const TCellSummary& part)
{
    if (part.Valid > 0) {
        // While the summary has no valid cell its limits mean nothing and are replaced, not
        // compared. This must run before Valid is raised below.
        summary.Min = summary.Valid == 0 ? part.Min : std::min(summary.Min, part.Min);
        summary.Max = summary.Valid == 0 ? part.Max : std::max(summary.Max, part.Max);
    }
    summary.Known = summary.Known || part.Known;
    summary.Valid += part.Valid;
    summary.Missing += part.Missing;
    summary.Sum += part.Sum;
}

} // namespace quorin
