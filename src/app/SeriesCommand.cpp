// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesCommand.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "ConsoleFeedback.h"
#include "OpenProduct.h"
#include "ProductError.h"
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

// A finite decimal number and nothing else (no blanks, no hexadecimal).
bool ParseDegrees(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

std::optional<TPoint> ParsePoint(const std::string& text)
{
    const auto comma = text.find(',');
    TPoint point;
    if (comma == std::string::npos || !ParseDegrees(text.substr(0, comma), point.Lon) ||
        !ParseDegrees(text.substr(comma + 1), point.Lat))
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

// One line on a terminal's standard error that each product rewrites; it is
// cleared before any message so that messages stand on lines of their own.
class TSeriesProgress {
public:
    TSeriesProgress(std::ostream& errors, bool shown) : FErrors(errors), FShown(shown) {}
    ~TSeriesProgress() { Clear(); }

    void Show(std::size_t done, std::size_t total)
    {
        if (!FShown)
            return;
        FErrors << "\rquorin: product " << done + 1 << " of " << total << std::flush;
        FVisible = true;
    }
    void Clear()
    {
        if (FVisible)
            FErrors << "\r\033[K" << std::flush;
        FVisible = false;
    }

private:
    std::ostream& FErrors;
    bool FShown;
    bool FVisible = false;
};

// Writes the product's row; false when the product could not be read (its
// message and reason then went to standard error).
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
    const TReadResult& read = opened->Read;
    if (!read.Notice.empty()) {
        feedback.ShowProblem(read.Notice, read.NoticeReason);
        return false;
    }
    const TProductModel& model = *read.Model;
    out << IsoTimeText(entry.Time.Start) << ',' << IsoTimeText(entry.Time.End) << ',' << entry.Path << ',';
    std::int32_t row = 0, column = 0;
    if (!SeriesCell(model, point.Lat, point.Lon, row, column)) {
        errors << "quorin: " << entry.Path << ": the point lies outside the product's grid\n";
        out << ",,\n";
        return true;
    }
    double lat = 0, lon = 0;
    model.CellCentre(row, column, lat, lon);
    const float value = model.ValueAt(row, column);
    out << Number(lat) << ',' << Number(lon) << ',' << (model.IsMissing(value) ? std::string() : Number(value)) << '\n';
    return true;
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
        TSeriesProgress progress(errors, &errors == &std::cerr && ::isatty(STDERR_FILENO));
        std::size_t rows = 0;
        for (std::size_t i = 0; i < sequence.Entries.size(); ++i) {
            progress.Show(i, sequence.Entries.size());
            std::ostringstream row, messages;
            // Messages of a product wait until its progress line is gone.
            TConsoleFeedback productFeedback(messages);
            if (WriteRow(sequence.Entries[i], *point, productFeedback, row, messages))
                ++rows;
            if (!messages.str().empty()) {
                progress.Clear();
                errors << messages.str();
            }
            out << row.str() << std::flush;
        }
        progress.Clear();
        return rows > 0 ? 0 : 1;
    });
}

const char* const Positional[] = {"LON,LAT", "PRODUCT"};

} // namespace

bool SeriesCell(const TProductModel& model, double lat, double lon, std::int32_t& row, std::int32_t& column)
{
    if (model.CellAt(lat, lon, row, column))
        return true;
    if (!model.HasCells())
        return false;
    const double height = (model.Extent.North - model.Extent.South) / model.Rows;
    const double width = (model.Extent.East - model.Extent.West) / model.Columns;
    const double inLat = lat == model.Extent.South ? lat + height / 2 : lat;
    const double inLon = lon == model.Extent.East ? lon - width / 2 : lon;
    return (inLat != lat || inLon != lon) && model.CellAt(inLat, inLon, row, column);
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
