// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellSelection.h"

#include "ProductModel.h"

#include <algorithm>
#include <stdexcept>

namespace quorin {

// A negative size becomes 0, so the row list is never asked for a huge length. Each row starts as
// an empty list, and SetRow replaces a row's list without resizing the outer one, which is why
// different rows can be set at the same time.
TCellSelection::TCellSelection(std::int32_t rows, std::int32_t columns)
    : FRows(std::max(0, rows)), FColumns(std::max(0, columns)), FSpans(std::size_t(FRows))
{
}

TCellSelection TCellSelection::OfRegion(const TProductModel& model, const TGeoRegion& region)
{
    TCellSelection selection(model.Rows, model.Columns);
    // Without cells the result still has the model's size, so Fits holds for it although it
    // selects nothing.
    if (!model.HasCells())
        return selection;
    // Every row of a grid has the same longitudes: the columns are found once.
    std::vector<TColumnSpan> spans;
    for (std::int32_t c = 0; c < model.Columns; ++c) {
        double lat = 0, lon = 0;
        model.CellCentre(0, c, lat, lon);
        if (!region.ContainsLongitude(lon))
            continue;
        // A column right after the last span lengthens it, and a gap starts a new one: columns 0,
        // 1 and 5 give [0, 2) and [5, 6).
        if (!spans.empty() && spans.back().End == c)
            spans.back().End = c + 1;
        else
            spans.push_back({c, c + 1});
    }
    if (spans.empty())
        return selection;
    // The latitude is tested at column 0 alone and stands for the whole row, so a row takes either
    // all the spans found above or none.
    for (std::int32_t r = 0; r < model.Rows; ++r) {
        double lat = 0, lon = 0;
        model.CellCentre(r, 0, lat, lon);
        if (region.ContainsLatitude(lat))
            selection.FSpans[std::size_t(r)] = spans;
    }
    return selection;
}

// Compares sizes only: a selection made on another grid with the same number of rows and columns
// fits too.
bool TCellSelection::Fits(const TProductModel& model) const
{
    return model.Rows == FRows && model.Columns == FColumns;
}

void TCellSelection::SetRow(std::int32_t row, std::vector<TColumnSpan> spans)
{
    if (row < 0 || row >= FRows)
        throw std::out_of_range("A row outside the selection's grid");
    // The new list is built and checked apart from the row, so a throw leaves the row's earlier
    // spans as they were.
    std::vector<TColumnSpan> joined;
    joined.reserve(spans.size());
    for (const TColumnSpan& span : spans) {
        if (span.First < 0 || span.End > FColumns || span.First > span.End ||
            (!joined.empty() && span.First < joined.back().End))
            throw std::invalid_argument("Column spans must be sorted, disjoint and within the grid");
        // An empty span is dropped, as FirstRow and EndRow take any row with a span for a row with
        // cells. So [0, 3), [3, 5), [7, 7), [8, 9) is kept as [0, 5), [8, 9).
        if (span.First == span.End)
            continue;
        if (!joined.empty() && joined.back().End == span.First)
            joined.back().End = span.End;
        else
            joined.push_back(span);
    }
    FSpans[std::size_t(row)] = std::move(joined);
}

// The result is a view into the row's own list, so setting that row again invalidates it. A row
// outside the grid gives no spans, where SetRow would throw.
std::span<const TColumnSpan> TCellSelection::RowSpans(std::int32_t row) const
{
    if (row < 0 || row >= FRows)
        return {};
    return FSpans[std::size_t(row)];
}

std::uint64_t TCellSelection::Cells() const
{
    std::uint64_t cells = 0;
    for (const auto& row : FSpans)
        for (const TColumnSpan& span : row)
            cells += std::uint64_t(span.End - span.First);
    return cells;
}

bool TCellSelection::Contains(std::int32_t row, std::int32_t column) const
{
    const std::span<const TColumnSpan> spans = RowSpans(row);
    // The first span ending after the column is the only one that can hold it.
    const auto at = std::upper_bound(spans.begin(), spans.end(), column,
                                     [](std::int32_t c, const TColumnSpan& span) { return c < span.End; });
    // With spans [0, 5) and [8, 9), column 5 finds the second span, which starts after it, so the
    // answer is no; column 4 finds the first and is in it.
    return at != spans.end() && at->First <= column;
}

std::int32_t TCellSelection::FirstRow() const
{
    for (std::int32_t r = 0; r < FRows; ++r)
        if (!FSpans[std::size_t(r)].empty())
            return r;
    return 0;
}

std::int32_t TCellSelection::EndRow() const
{
    // r is one past the row looked at, so the value returned is already the exclusive end.
    for (std::int32_t r = FRows; r > 0; --r)
        if (!FSpans[std::size_t(r - 1)].empty())
            return r;
    return 0;
}

std::int32_t TCellSelection::FirstColumn() const
{
    std::int32_t first = FColumns;
    for (const auto& row : FSpans)
        if (!row.empty())
            first = std::min(first, row.front().First);
    // No span starts at FColumns, since empty spans are not kept, so that value still standing
    // means no row had any.
    return first == FColumns ? 0 : first;
}

std::int32_t TCellSelection::EndColumn() const
{
    std::int32_t end = 0;
    for (const auto& row : FSpans)
        if (!row.empty())
            end = std::max(end, row.back().End);
    return end;
}

} // namespace quorin
