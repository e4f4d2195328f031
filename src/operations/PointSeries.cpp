// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointSeries.h"

#include "CsvField.h"

#include "CompressedTwin.h"
#include "LoadFeedback.h"
#include "NetCdfPointSession.h"
#include "OpenPoint.h"
#include "ProductError.h"
#include "ProductKind.h"
#include "ProductLayout.h"
#include "ProductModel.h"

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
    // Holds a reference, so the series' feedback must outlive the share. The count must not be
    // zero, as Progress divides by it; ReadPointSeries makes shares only inside its loop over the
    // entries.
    TProductShare(TLoadFeedback& series, std::size_t index, std::size_t count)
        : FSeries(series), FIndex(index), FCount(count)
    {
    }
    // Product index 2 of 4, half done, reports (2 + 0.5) / 4 = 0.625 of the whole series.
    void Progress(double fraction) override { FSeries.Progress((double(FIndex) + fraction) / double(FCount)); }
    bool Cancelled() const override { return FSeries.Cancelled(); }
    void ShowMessage(const std::string& text) override { FSeries.ShowMessage(text); }
    void ShowProblem(const std::string& text, const std::string& reason) override { FSeries.ShowProblem(text, reason); }

private:
    TLoadFeedback& FSeries;
    std::size_t FIndex;
    std::size_t FCount;
};

// The point of this entry as the sequence read it, if it did.
const TProductPoint* ReadAlready(const TSequenceEntry& entry, double latitude, double longitude)
{
    // Coordinates are compared exactly, so a point that differs in the last bit counts as another
    // and is read afresh. The pointer returned looks into what the entry's PointRead holds and is
    // good only as long as that is.
    const TSequencePointRead* done = entry.PointRead.get();
    return done && done->At.Latitude == latitude && done->At.Longitude == longitude ? &done->Read : nullptr;
}

// The reads the netCDF-4 helpers are asked for ahead.
std::vector<TPointRequest> NetCdfReads(const TProductSequence& sequence, double latitude, double longitude)
{
    // Compressed files, other kinds and points read already are left out; ReadValue deals with
    // those without a plan.
    std::vector<TPointRequest> reads;
    for (const TSequenceEntry& entry : sequence.Entries)
        if (!ReadAlready(entry, latitude, longitude) && !IsCompressedName(entry.Path) &&
            KindOfFile(entry.Path) == TProductKind::NetCdf)
            reads.push_back({entry.Path, entry.Path, entry.Variable, latitude, longitude, entry.Band});
    return reads;
}

// Returns nothing on success with `value` filled, or the failure with `value` untouched, since it
// is first written after the last failure return.
std::optional<TSeriesFailure> ReadValue(const TSequenceEntry& entry, double latitude, double longitude,
                                        TLoadFeedback& feedback, TNetCdfPointSession& netCdf, TSeriesValue& value)
{
    TOpenOptions options;
    options.Read.Variable = entry.Variable;
    options.Read.Band = entry.Band;
    options.Twin = TTwinPolicy::Memory;
    std::optional<TProductPoint> point;
    try {
        // Read already at this point when the sequence was built for it.
        if (const TProductPoint* done = ReadAlready(entry, latitude, longitude))
            point = *done;
        else
            point = OpenProductPoint(entry.Path, options, latitude, longitude, feedback, netCdf);
    } catch (const ELoadCancelled&) {
        // Stands before the general handler so that a cancel ends the whole series instead of
        // being listed as one product's failure.
        throw;
    } catch (const std::exception& error) {
        return TSeriesFailure{entry.Path, error.what(), ReasonOf(error), entry.Time};
    }
    const TReadResult& read = point->Read;
    // A notice counts as a failure even though the read returned, so no value from such a product
    // enters the series.
    if (!read.Notice.empty())
        return TSeriesFailure{entry.Path, read.Notice, read.NoticeReason, entry.Time};
    const TProductModel& model = *read.Model;
    if (model.Rows <= 0 || model.Columns <= 0)
        return TSeriesFailure{entry.Path, entry.Path + ": no raster to read: the file is too small to hold a product grid.",
                              ProductLayout::NoGridReason(), entry.Time};
    const TPointCell& cell = point->Cell;
    value.Entry = entry;
    value.Inside = cell.Inside;
    // A missing cell inside the grid keeps its centre and leaves Value empty; a point outside has
    // neither.
    if (cell.Inside) {
        model.CellCentre(cell.Row, cell.Column, value.CellLatitude, value.CellLongitude);
        if (!model.IsMissing(cell.Value))
            value.Value = cell.Value;
    } else {
        // The fields default to 0, which would pass for a real position on the equator.
        value.CellLatitude = value.CellLongitude = std::numeric_limits<double>::quiet_NaN();
    }
    return std::nullopt;
}

// Nine significant digits are enough to bring a float back exactly: 0.1f is written as
// 0.100000001. The longest results, such as -1.23456789e-308, fit well within the buffer.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

} // namespace

// Unless a cancel or another exception ends the run, each entry lands in exactly one of the two
// lists, and both keep the sequence's order.
TPointSeries ReadPointSeries(const TProductSequence& sequence, double latitude, double longitude, TLoadFeedback& feedback)
{
    TPointSeries series;
    // One netCDF-4 helper serves every product of the series.
    TNetCdfPointSession netCdf;
    // Has to come before the loop: the session can only work ahead on reads it knows of before
    // they are needed.
    netCdf.Plan(NetCdfReads(sequence, latitude, longitude));
    const std::size_t count = sequence.Entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (feedback.Cancelled())
            throw ELoadCancelled();
        // Marks the start of the product's slice, so progress moves on even over a product whose
        // point was read already. Four entries give 0, 0.25, 0.5 and 0.75 here, and 1 after the
        // loop.
        feedback.Progress(double(i) / double(count));
        TProductShare share(feedback, i, count);
        TSeriesValue value;
        if (std::optional<TSeriesFailure> failure = ReadValue(sequence.Entries[i], latitude, longitude, share, netCdf, value))
            series.Failures.push_back(std::move(*failure));
        else
            series.Values.push_back(std::move(value));
    }
    if (count > 0)
        feedback.Progress(1.0);
    return series;
}

void WritePointSeriesHeader(std::ostream& out)
{
    out << "time_start,time_end,file,latitude,longitude,value\n";
}

void WritePointSeriesRow(const TSeriesValue& value, std::ostream& out)
{
    const TSequenceEntry& entry = value.Entry;
    out << IsoTimeText(entry.Time.Start) << ',' << IsoTimeText(entry.Time.End) << ',' << CsvField(entry.Path) << ',';
    if (!value.Inside) {
        // Together with the comma already written, this leaves latitude, longitude and value empty
        // and keeps the row at the header's six fields.
        out << ",,\n";
        return;
    }
    out << Number(value.CellLatitude) << ',' << Number(value.CellLongitude) << ','
        << (value.Value ? Number(*value.Value) : std::string()) << '\n';
}

// Failures get no line; a caller that wants them shown must take them from the series itself.
void WritePointSeriesCsv(const TPointSeries& series, std::ostream& out)
{
    WritePointSeriesHeader(out);
    for (const TSeriesValue& value : series.Values)
        WritePointSeriesRow(value, out);
}

} // namespace quorin
