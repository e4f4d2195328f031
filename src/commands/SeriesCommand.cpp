// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesCommand.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "StreamFeedback.h"
#include "LoadFeedback.h"
#include "PointCell.h"
#include "PointSeries.h"
#include "ProductModel.h"
#include "ProductProgress.h"
#include "ProductSequence.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace quorin {

namespace {

// Longitude comes first, as on the command line, while BuildSequence, ReadPointSeries and
// SeriesCell take the latitude first; keep the fields named when passing them on.
struct TPoint {
    double Lon = 0;
    double Lat = 0;
};

// Splits at the first comma: "-30.5,45" gives Lon -30.5 and Lat 45. Without a comma, or when
// either half does not parse, there is no point. The limits themselves are accepted, so 180,-90 is
// valid.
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

// The command line's share of a series read: the progress line with the
// product being read, and the problems that do not stop a product on lines
// of their own.
class TSeriesConsole : public TLoadFeedback {
public:
    TSeriesConsole(std::ostream& errors, std::size_t products)
        : FErrors(errors), FProducts(products), FProgress(errors, TProductProgress::Watched(errors))
    {
    }
    void Progress(double fraction) override
    {
        // Turns the fraction into a zero-based index, to which Show adds one. With 4 products, 0.5
        // gives index 2, shown as 3 of 4; 1.0 would give 4 and is held at 3. The test for zero
        // products keeps the unsigned FProducts - 1 from wrapping round.
        if (FProducts > 0)
            FProgress.Show(std::min(FProducts - 1, std::size_t(fraction * double(FProducts))), FProducts);
    }
    void ShowMessage(const std::string& text) override { ShowProblem(text, {}); }
    void ShowProblem(const std::string& text, const std::string& reason) override
    {
        FProgress.Clear();
        FErrors << text << "\n";
        if (!reason.empty())
            FErrors << reason << "\n";
    }
    void Done() { FProgress.Clear(); }

private:
    std::ostream& FErrors;
    std::size_t FProducts;
    TProductProgress FProgress;
};

void WriteSequenceFindings(const TProductSequence& sequence, TStreamFeedback& feedback, std::ostream& errors)
{
    for (const TSequenceProblem& problem : sequence.Problems)
        feedback.ShowProblem(problem.Message, problem.Reason);
    for (const std::string& note : sequence.Notes)
        errors << "quorin: " << note << "\n";
}

int Run(const TCommandLine& line, std::ostream& out, std::ostream& errors)
{
    // The first positional argument is the point and the rest are products; front() needs the list
    // to be non-empty.
    const std::optional<TPoint> point = ParsePoint(line.Positional.front());
    if (!point) {
        errors << "quorin: --series takes LON,LAT in degrees, the longitude within -180..180 and the latitude "
                  "within -90..90\n"
               << UsageText();
        return 2;
    }
    const std::vector<std::string> products(line.Positional.begin() + 1, line.Positional.end());
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        const TProductSequence sequence = BuildSequence(products, TSequenceOptions{line.Read.Variable, TSequencePoint{point->Lat, point->Lon}, line.Read.Band}, feedback);
        WriteSequenceFindings(sequence, feedback, errors);
        // The header goes out before any product is read for its value, so a run that yields no
        // row still leaves a header on out.
        WritePointSeriesHeader(out);
        TSeriesConsole console(errors, sequence.Entries.size());
        const TPointSeries series = ReadPointSeries(sequence, point->Lat, point->Lon, console);
        // The progress line has to be gone before the notes below, since those on points outside
        // the grid go straight to errors and not through the console.
        console.Done();
        for (const TSeriesFailure& failure : series.Failures)
            console.ShowProblem(failure.Message, failure.Reason);
        for (const TSeriesValue& value : series.Values)
            if (!value.Inside)
                errors << "quorin: " << value.Entry.Path << ": the point lies outside the product's grid\n";
        // Values outside the grid are written too: the loop above only adds a note for them. They
        // also count as rows, so three products that all miss the point still end with status 0.
        for (const TSeriesValue& value : series.Values)
            WritePointSeriesRow(value, out);
        out << std::flush;
        const std::size_t rows = series.Values.size();
        if (rows == 0)
            errors << "quorin: no product gave a row\n";
        return rows > 0 ? 0 : 1;
    });
}

const char* const Positional[] = {"LON,LAT", "PRODUCT"};

} // namespace

// A model without cells is refused before PointCell is called, and row and column are then left as
// they were; use them only when the result is true.
bool SeriesCell(const TProductModel& model, double lat, double lon, std::int32_t& row, std::int32_t& column)
{
    return model.HasCells() && PointCell(model.Extent, model.Rows, model.Columns, lat, lon, row, column);
}

const TCommand SeriesCommandEntry{
    "--series",
    "LON,LAT FOLDER|PRODUCT...",
    "the value at LON,LAT in each product of\n"
    "FOLDER, or of the PRODUCTs, that carries a\n"
    "time, in time order, as CSV\n",
    Positional,
    -2,
    "--series takes LON,LAT and a FOLDER or one or more PRODUCTs",
    Run,
    false,
};

} // namespace quorin
