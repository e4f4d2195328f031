// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportCells.h"

#include <cmath>

namespace quorin {

namespace {

// The grid's columns go round the globe once: its east edge is its west
// edge again, and a run of columns may go on over it.
bool GoesRoundTheGlobe(const TGeoExtent& extent)
{
    // The tolerance takes up rounding in the edges. Both -180..180 and 0..360 pass; a grid that
    // stops one cell short of the full circle does not.
    return std::fabs((extent.East - extent.West) - 360.0) < 1e-9;
}

// A half-open run of columns: First 3 and End 5 hold columns 3 and 4.
struct TRun {
    std::int32_t First = 0;
    std::int32_t End = 0;
};

// The runs of consecutive columns whose centres are inside, west to east.
std::vector<TRun> ColumnRuns(const TProductModel& model, const TGeoRegion& region)
{
    std::vector<TRun> runs;
    for (std::int32_t column = 0; column < model.Columns; ++column) {
        double lat = 0, lon = 0;
        // Row 0 stands for all rows, which relies on a column having the same centre longitude in
        // each of them.
        model.CellCentre(0, column, lat, lon);
        if (!region.ContainsLongitude(lon))
            continue;
        // End is the column that would continue the run. Columns 0, 1 and 5 inside give the runs
        // 0..2 and 5..6.
        if (!runs.empty() && runs.back().End == column)
            runs.back().End = column + 1;
        else
            runs.push_back({column, column + 1});
    }
    return runs;
}

// The product's columns in the order they are written.
std::vector<std::int32_t> OutputColumns(const TProductModel& model, const std::vector<TRun>& runs)
{
    if (runs.empty())
        throw ERegionNotExportable("No cell's centre lies within the region");
    // Two runs that touch both edges of a global grid are one run cut by the seam. With 360
    // one-degree columns from -180, the region 170..-170 gives the runs 0..10 and 350..360,
    // written as 350 to 359 and then 0 to 9.
    const bool wraps = runs.size() == 2 && runs.front().First == 0 && runs.back().End == model.Columns &&
                       GoesRoundTheGlobe(model.Extent);
    if (runs.size() > 1 && !wraps)
        throw ERegionNotExportable("The region takes two separate parts of the product's grid, which does not go "
                                   "round the globe: give each part as a region of its own");
    std::vector<std::int32_t> columns;
    // Across the seam, the eastern run comes first.
    const std::vector<TRun> ordered = wraps ? std::vector<TRun>{runs.back(), runs.front()} : runs;
    for (const TRun& run : ordered)
        for (std::int32_t column = run.First; column < run.End; ++column)
            columns.push_back(column);
    return columns;
}

} // namespace

TExportCells SelectExportCells(const TProductModel& model, const std::optional<TGeoRegion>& region)
{
    TExportCells cells;
    cells.CellWidth = (model.Extent.East - model.Extent.West) / model.Columns;
    cells.CellHeight = (model.Extent.North - model.Extent.South) / model.Rows;
    if (!region) {
        cells.Rows = model.Rows;
        cells.Columns.resize(std::size_t(model.Columns));
        for (std::int32_t column = 0; column < model.Columns; ++column)
            cells.Columns[std::size_t(column)] = column;
    } else {
        // The rows become one run from the first match to the last; -1 stands for no match yet.
        std::int32_t first = -1, end = -1;
        for (std::int32_t row = 0; row < model.Rows; ++row) {
            double lat = 0, lon = 0;
            model.CellCentre(row, 0, lat, lon);
            if (region->ContainsLatitude(lat)) {
                if (first < 0)
                    first = row;
                end = row + 1;
            }
        }
        if (first < 0)
            throw ERegionNotExportable("No cell's centre lies within the region");
        cells.FirstRow = first;
        cells.Rows = end - first;
        cells.Columns = OutputColumns(model, ColumnRuns(model, *region));
    }
    // The corner is the outer edge of the first cell, not its centre: FirstRow 40 with steps of
    // 0.25 from 90 gives 80. After a wrap the first column is the eastern one, so column 350 of
    // one-degree steps from -180 gives a West of 170, and the longitudes run on from there.
    cells.North = model.Extent.North - cells.FirstRow * cells.CellHeight;
    cells.West = model.Extent.West + cells.Columns.front() * cells.CellWidth;
    return cells;
}

TExportCells SelectExportCells(const TProductModel& model, const TCellSet& set)
{
    const std::int32_t width = model.Columns;
    // The length test also keeps the look-ups in ColumnsUsed below within range.
    if (set.EndRow <= set.FirstRow || std::ssize(set.ColumnsUsed) != width)
        throw ERegionNotExportable("No cell's centre lies within the region");
    // The longest run of unused columns; on a grid that goes round the
    // globe it may run on over the seam, and the cells start after it.
    const bool round = GoesRoundTheGlobe(model.Extent);
    std::int32_t gapStart = 0, gapLength = 0, used = 0;
    for (std::int32_t column = 0; column < width; ++column)
        used += set.ColumnsUsed[std::size_t(column)] ? 1 : 0;
    // A used column must exist from here on: the two trimming loops further down stop only at one.
    if (used == 0)
        throw ERegionNotExportable("No cell's centre lies within the region");
    // Goes round the grid twice, so that a gap over the seam is met in one piece. With 10 columns
    // and 3, 4 and 5 used, columns 0 to 2 give a gap of 3, then k from 6 to 12 a gap of 7.
    if (round) {
        const std::int32_t span = 2 * width;
        std::int32_t runStart = 0, runLength = 0;
        for (std::int32_t k = 0; k < span; ++k) {
            if (set.ColumnsUsed[std::size_t(k % width)]) {
                runLength = 0;
                continue;
            }
            if (runLength++ == 0)
                runStart = k;
            // Strictly longer, so the first of several equal gaps is kept. No gap exceeds the
            // number of unused columns, so the width left over is never less than the columns
            // used.
            if (runLength > gapLength && runLength <= width - used) {
                gapLength = runLength;
                gapStart = runStart;
            }
        }
    }
    std::int32_t first = 0, count = 0;
    if (round && gapLength > 0) {
        // The output starts just after the gap and takes in the rest of the circle. In the example
        // above, (6 + 7) % 10 is column 3 and 10 - 7 is 3 columns.
        first = (gapStart + gapLength) % width;
        count = width - gapLength;
    } else {
        // Without a seam to cross, only the unused columns at both ends are trimmed, and gaps
        // inside stay. A global grid with all its columns used comes here too and keeps its full
        // width.
        std::int32_t last = width - 1;
        while (!set.ColumnsUsed[std::size_t(first)])
            ++first;
        while (!set.ColumnsUsed[std::size_t(last)])
            --last;
        count = last - first + 1;
    }
    TExportCells cells;
    cells.CellWidth = (model.Extent.East - model.Extent.West) / model.Columns;
    cells.CellHeight = (model.Extent.North - model.Extent.South) / model.Rows;
    cells.FirstRow = set.FirstRow;
    cells.Rows = set.EndRow - set.FirstRow;
    cells.Columns.resize(std::size_t(count));
    // The modulo brings columns past the seam back to the grid's west end: from 8 with a count of
    // 4 on 10 columns it gives 8, 9, 0, 1.
    for (std::int32_t k = 0; k < count; ++k)
        cells.Columns[std::size_t(k)] = (first + k) % width;
    // The bounding grid may hold cells outside the set; ExportedValue asks this for each cell and
    // gives NaN for those.
    cells.Keeps = set.Contains;
    cells.North = model.Extent.North - cells.FirstRow * cells.CellHeight;
    cells.West = model.Extent.West + cells.Columns.front() * cells.CellWidth;
    return cells;
}

} // namespace quorin
