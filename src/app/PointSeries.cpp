// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointSeries.h"

#include "CellsCutShort.h"
#include "LoadFeedback.h"
#include "OpenProduct.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "ProductModel.h"
#include "PointCell.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quorin {

namespace {

// One product's share of the series' feedback: its decompression's progress
// within the product's slice of the whole, the series' cancel, and problems
// that do not stop the product passed on.
class TProductShare : public TLoadFeedback {
public:
    TProductShare(TLoadFeedback& series, std::size_t index, std::size_t count)
        : FSeries(series), FIndex(index), FCount(count)
    {
    }
    // Maps a product's own 0 to 1 onto its slice of the series: halfway through the second of four
    // products gives (1 + 0.5) / 4 = 0.375.
    void Progress(double fraction) override { FSeries.Progress((double(FIndex) + fraction) / double(FCount)); }
    bool Cancelled() const override { return FSeries.Cancelled(); }
    void ShowMessage(const std::string& text) override { FSeries.ShowMessage(text); }
    void ShowProblem(const std::string& text, const std::string& reason) override { FSeries.ShowProblem(text, reason); }

private:
    // Held by reference, so the series' feedback must outlive the share; ReadPointSeries makes a
    // new share for each product.
    TLoadFeedback& FSeries;
    std::size_t FIndex;
    std::size_t FCount;
};

// Returns nothing on success and the failure otherwise. `value` may be partly filled when a
// failure comes back, so the caller must use it only on success.
std::optional<TSeriesFailure> ReadValue(const TSequenceEntry& entry, double latitude, double longitude,
                                        TLoadFeedback& feedback, TSeriesValue& value)
{
    TOpenOptions options;
    options.Read.Variable = entry.Variable;
    options.Twin = TTwinPolicy::Memory;
    std::optional<TOpenedProduct> opened;
    try {
        opened = OpenProduct(entry.Path, options, feedback);
    } catch (const ELoadCancelled&) {
        // Passed on ahead of the general handler, so that a cancel ends the whole series instead
        // of being listed as one file's failure.
        throw;
    } catch (const std::exception& error) {
        return TSeriesFailure{entry.Path, error.what(), ReasonOf(error)};
    }
    TReadResult& read = opened->Read;
    // A notice counts as a failure here, and it is checked before the model is used.
    if (!read.Notice.empty())
        return TSeriesFailure{entry.Path, read.Notice, read.NoticeReason};
    if (!read.Model->HasCells())
        return TSeriesFailure{entry.Path, entry.Path + ": no raster to read: the file is too small to hold a product grid.",
                              ProductLayout::NoGridReason()};
    const TProductModel& model = *read.Model;
    value.Entry = entry;
    std::int32_t row = 0, column = 0;
    // `row` and `column` are used only when the point lies inside; they select both the cell's
    // centre and its value.
    value.Inside = PointCell(model.Extent, model.Rows, model.Columns, latitude, longitude, row, column);
    if (value.Inside) {
        model.CellCentre(row, column, value.CellLatitude, value.CellLongitude);
        // A missing cell leaves Value empty while Inside stays true, which keeps "no data here"
        // apart from "outside the grid".
        const float cell = model.ValueAt(row, column);
        if (!model.IsMissing(cell))
            value.Value = cell;
    } else {
        // NaN keeps a point off the grid from passing for a real position at 0, 0.
        value.CellLatitude = value.CellLongitude = std::numeric_limits<double>::quiet_NaN();
    }
    // A mapped file cut short while it was read gives zeros, not its value.
    if (DropCellsCutShort(read))
        return TSeriesFailure{entry.Path, read.Notice, read.NoticeReason};
    return std::nullopt;
}

std::string Number(double value)
{
    // Nine significant digits are enough to tell any two floats apart: the float nearest 0.1 comes
    // out as 0.100000001.
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// Reads the products one after another in the order of the sequence. Each entry ends up in either
// Values or Failures, so one unreadable file does not stop the rest; a cancel throws and the
// values gathered so far are lost.
TPointSeries ReadPointSeries(const TProductSequence& sequence, double latitude, double longitude, TLoadFeedback& feedback)
{
    TPointSeries series;
    const std::size_t count = sequence.Entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (feedback.Cancelled())
            throw ELoadCancelled();
        feedback.Progress(double(i) / double(count));
        TProductShare share(feedback, i, count);
        TSeriesValue value;
        if (std::optional<TSeriesFailure> failure = ReadValue(sequence.Entries[i], latitude, longitude, share, value))
            series.Failures.push_back(std::move(*failure));
        else
            series.Values.push_back(std::move(value));
    }
    // An empty sequence reports no progress at all. Otherwise this closes at 1 even when the last
    // product failed early.
    if (count > 0)
        feedback.Progress(1.0);
    return series;
}

void WritePointSeriesHeader(std::ostream& out)
{
    out << "time_start,time_end,file,latitude,longitude,value\n";
}

// Every row has the header's six fields. Outside the grid the last three are empty; over a missing
// cell only the value is.
void WritePointSeriesRow(const TSeriesValue& value, std::ostream& out)
{
    const TSequenceEntry& entry = value.Entry;
    out << IsoTimeText(entry.Time.Start) << ',' << IsoTimeText(entry.Time.End) << ',' << entry.Path << ',';
    if (!value.Inside) {
        out << ",,\n";
        return;
    }
    out << Number(value.CellLatitude) << ',' << Number(value.CellLongitude) << ','
        << (value.Value ? Number(*value.Value) : std::string()) << '\n';
}

void WritePointSeriesCsv(const TPointSeries& series, std::ostream& out)
{
    WritePointSeriesHeader(out);
    for (const TSeriesValue& value : series.Values)
        WritePointSeriesRow(value, out);
}

} // namespace quorin
