// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesCommand.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "ConsoleFeedback.h"
#include "OpenProduct.h"
#include "CellsCutShort.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "ProductModel.h"
#include "ProductProgress.h"
#include "ProductSequence.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace quorin {

namespace {

struct TPoint {
    double Lon = 0;
    double Lat = 0;
};

std::optional<TPoint> ParsePoint(const std::string& text)
{
    const auto comma = text.find(',');
    TPoint point;
    if (comma == std::string::npos || !ParseNumber(text.substr(0, comma), point.Lon) ||
        !ParseNumber(text.substr(comma + 1), point.Lat))
        return std::nullopt;
    if (point.Lon < -180 || point.Lon > 180 || point.Lat < -90 || point.Lat > 90)
        return std::nullopt;
    return point;
}

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

void WriteCell(const TSequenceEntry& entry, const TProductModel& model, const TPoint& point, std::ostream& out,
               std::ostream& errors);

// Writes the product's row into `out`; false when the product could not be
// read (its message and reason then went to `errors`) and the row is void.
bool WriteRow(const TSequenceEntry& entry, const TPoint& point, TConsoleFeedback& feedback, std::ostream& out,
              std::ostream& errors)
{
    TOpenOptions options;
    options.Read.Variable = entry.Variable;
    options.Twin = TTwinPolicy::Memory;
    std::optional<TOpenedProduct> opened;
    try {
        opened = OpenProduct(entry.Path, options, feedback);
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        feedback.ShowError(error);
        return false;
    }
    TReadResult& read = opened->Read;
    if (!read.Notice.empty()) {
        feedback.ShowProblem(read.Notice, read.NoticeReason);
        return false;
    }
    if (!read.Model->HasCells()) {
        feedback.ShowProblem(entry.Path + ": no raster to read: the file is too small to hold a product grid.",
                             ProductLayout::NoGridReason());
        return false;
    }
    const TProductModel& model = *read.Model;
    WriteCell(entry, model, point, out, errors);
    // A mapped file cut short while it was read gives zeros, not its value.
    if (DropCellsCutShort(read)) {
        feedback.ShowProblem(read.Notice, read.NoticeReason);
        return false;
    }
    return true;
}

// The product's row of the CSV into `out`.
void WriteCell(const TSequenceEntry& entry, const TProductModel& model, const TPoint& point, std::ostream& out,
               std::ostream& errors)
{
    out << IsoTimeText(entry.Time.Start) << ',' << IsoTimeText(entry.Time.End) << ',' << entry.Path << ',';
    std::int32_t row = 0, column = 0;
    if (!SeriesCell(model, point.Lat, point.Lon, row, column)) {
        errors << "quorin: " << entry.Path << ": the point lies outside the product's grid\n";
        out << ",,\n";
        return;
    }
    double lat = 0, lon = 0;
    model.CellCentre(row, column, lat, lon);
    const float value = model.ValueAt(row, column);
    out << Number(lat) << ',' << Number(lon) << ',' << (model.IsMissing(value) ? std::string() : Number(value)) << '\n';
}

void WriteSequenceFindings(const TProductSequence& sequence, TConsoleFeedback& feedback, std::ostream& errors)
{
    for (const TSequenceProblem& problem : sequence.Problems)
        feedback.ShowProblem(problem.Message, problem.Reason);
    for (const std::string& note : sequence.Notes)
        errors << "quorin: " << note << "\n";
}

int Run(const TCommandLine& line, std::ostream& out, std::ostream& errors)
{
    const std::optional<TPoint> point = ParsePoint(line.Positional.front());
    if (!point) {
        errors << "quorin: --series takes LON,LAT in degrees, the longitude within -180..180 and the latitude "
                  "within -90..90\n"
               << UsageText();
        return 2;
    }
    const std::vector<std::string> products(line.Positional.begin() + 1, line.Positional.end());
    TConsoleFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        const TProductSequence sequence = BuildSequence(products, TSequenceOptions{line.Read.Variable}, feedback);
        WriteSequenceFindings(sequence, feedback, errors);
        out << "time_start,time_end,file,latitude,longitude,value\n";
        TProductProgress progress(errors, TProductProgress::Watched(errors));
        std::size_t rows = 0;
        for (std::size_t i = 0; i < sequence.Entries.size(); ++i) {
            progress.Show(i, sequence.Entries.size());
            std::ostringstream row, messages;
            // Messages of a product wait until its progress line is gone.
            TConsoleFeedback productFeedback(messages);
            const bool written = WriteRow(sequence.Entries[i], *point, productFeedback, row, messages);
            if (!messages.str().empty()) {
                progress.Clear();
                errors << messages.str();
            }
            if (written) {
                ++rows;
                out << row.str() << std::flush;
            }
        }
        progress.Clear();
        if (rows == 0)
            errors << "quorin: no product gave a row\n";
        return rows > 0 ? 0 : 1;
    });
}

const char* const Positional[] = {"LON,LAT", "PRODUCT"};

} // namespace

// The scale is applied after the distance, not as a cell size before it: a
// point on an edge of the archive's grids (whose cells are 1/12 or 1/24 of
// a degree, not a binary fraction) then gives the edge's whole number
// exactly, and belongs to the cell east or south of it, never to the one
// west or north by a rounding.
bool SeriesCell(const TProductModel& model, double lat, double lon, std::int32_t& row, std::int32_t& column)
{
    if (!model.HasCells() || !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    const TGeoExtent& extent = model.Extent;
    const double height = extent.North - extent.South;
    const double width = extent.East - extent.West;
    if (!(height > 0) || !(width > 0))
        return false;
    double east = std::fmod(lon - extent.West, 360.0);
    if (east < 0)
        east += 360.0;
    double r = std::floor((extent.North - lat) * model.Rows / height);
    double c = std::floor(east * model.Columns / width);
    // No cell lies south of the grid's southern edge or east of its eastern
    // one: a point on them is in the last row or column.
    if (lat == extent.South)
        r = model.Rows - 1;
    if (east == width)
        c = model.Columns - 1;
    if (r < 0 || r >= model.Rows || c < 0 || c >= model.Columns)
        return false;
    row = std::int32_t(r);
    column = std::int32_t(c);
    return true;
}

const TCommand SeriesCommandEntry{
    "--series",
    "LON,LAT FOLDER|PRODUCT...",
    "the value at LON,LAT in each product of\n"
    "FOLDER, or of the PRODUCTs, that carries a\n"
    "time, in time order, as CSV\n",
    ogVariable,
    Positional,
    -2,
    "--series takes LON,LAT and a FOLDER or one or more PRODUCTs",
    Run,
    false,
};

} // namespace quorin
