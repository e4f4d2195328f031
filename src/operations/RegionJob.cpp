// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionJob.h"

#include "ComparisonText.h"
#include "RegionFiguresText.h"
#include "LoadFeedback.h"
#include "RegionSelection.h"

#include <sstream>

namespace quorin {

namespace {

// Shares of the progress: reading the places back and projecting the cells
// may cost as much as the two reads of the figures.
constexpr double SelectionShare = 0.4;
// The histogram gets what is left: the selection reports 0 to 0.4, the figures 0.4 to 0.9, the
// histogram 0.9 to 1. The two shares must stay below 1 together.
constexpr double StatisticsShare = 0.5;

// Passes a part of the work's progress on as a share of the whole.
class TShareFeedback : public TLoadFeedback {
public:
    // `whole` may be null, which makes every call do nothing; otherwise it is borrowed and must
    // outlive this object.
    TShareFeedback(TLoadFeedback* whole, double from, double to) : FWhole(whole), FFrom(from), FTo(to) {}
    // Maps linearly into the part: for the figures, from 0.4 to 0.9, a fraction of 0.5 is passed
    // on as 0.65.
    void Progress(double fraction) override
    {
        if (FWhole)
            FWhole->Progress(FFrom + (FTo - FFrom) * fraction);
    }
    bool Cancelled() const override { return FWhole && FWhole->Cancelled(); }
    void ShowMessage(const std::string& text) override
    {
        if (FWhole)
            FWhole->ShowMessage(text);
    }

private:
    TLoadFeedback* FWhole;
    double FFrom, FTo;
};

// "Label: a b" into "Label,a,b".
std::string CsvLine(const std::string& line)
{
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos)
        return line;
    // Only the values lose their spaces, so "Percentiles 5 25 75 95: 1 2 3 4" becomes "Percentiles
    // 5 25 75 95,1,2,3,4".
    std::string values = line.substr(colon + 2);
    for (char& c : values)
        if (c == ' ')
            c = ',';
    return line.substr(0, colon) + "," + values;
}

} // namespace

// `request.Model` must not be null. The figures and the histogram both read the one selection
// settled first, so they describe the same cells.
TRegionResult ComputeRegionRequest(const TRegionRequest& request, TLoadFeedback* feedback)
{
    TRegionResult result;
    const TProductModel& model = *request.Model;
    const TWindowRegion& region = request.Region;
    // A given selection wins over the box, and the box over the drawn shape. One that does not fit
    // the model's grid is passed over and worked out again.
    if (region.Selection && region.Selection->Fits(model)) {
        result.Selection = region.Selection;
    } else if (region.Box) {
        result.Selection = std::make_shared<TCellSelection>(TCellSelection::OfRegion(model, *region.Box));
    } else {
        TShareFeedback part(feedback, 0, SelectionShare);
        result.Selection = std::make_shared<TCellSelection>(SelectCellsOnView(model, region.Mapping, region.Shape, &part));
    }
    {
        TShareFeedback part(feedback, SelectionShare, SelectionShare + StatisticsShare);
        result.Statistics = ComputeRegionStatistics(model, *result.Selection, &part);
    }
    const THistogramAxis& axis = request.Axis;
    // Only a bad axis is absorbed here, leaving the selection and figures to be returned without a
    // histogram; other exceptions, cancelling included, reach the caller.
    try {
        TShareFeedback part(feedback, SelectionShare + StatisticsShare, 1);
        result.Histogram =
            ComputeRegionHistogram(model, *result.Selection, axis.Bins, axis.Low, axis.High, axis.Logarithmic, &part);
    } catch (const EHistogramAxis&) {
        result.Histogram.reset();
    }
    return result;
}

std::string RegionDescription(const TWindowRegion& region, const TProductModel& model, const TCellSelection& selection)
{
    if (region.Box)
        return RegionBoxText(*region.Box);
    std::string text = region.Shape.Rectangle ? "box drawn on the view" : "polygon drawn on the view";
    // An empty selection has no corner cells to name, and one of another grid would index the
    // wrong cells.
    if (selection.Empty() || !selection.Fits(model))
        return text;
    double north = 0, south = 0, west = 0, east = 0;
    model.CellCentre(selection.FirstRow(), selection.FirstColumn(), north, west);
    // The end indices lie one past the last cell: with EndColumn() at 20, the centre read is that
    // of column 19.
    model.CellCentre(selection.EndRow() - 1, selection.EndColumn() - 1, south, east);
    const TGeoRegion centres{west, south, east, north};
    return text + ", cell centres within " + RegionBoxText(centres);
}

std::string RegionFiguresText(const std::string& description, const TRegionStatistics& statistics)
{
    std::ostringstream text;
    text << "Region: " << description << "\n";
    WriteRegionFigures(statistics, text);
    return text.str();
}

void WriteRegionCsv(const std::string& description, const TRegionStatistics& statistics,
                    const TRegionHistogram* histogram, std::ostream& out)
{
    // Quoted because the description can hold commas, as "W, S, E, N" does, which would split it
    // into several fields.
    out << "Region,\"" << description << "\"\n";
    // Reads the printed figures back line by line, so labels, order and number format stay those
    // of the text output.
    std::istringstream figures([&] {
        std::ostringstream text;
        WriteRegionFigures(statistics, text);
        return text.str();
    }());
    for (std::string line; std::getline(figures, line);)
        out << CsvLine(line) << "\n";
    out << "bin low,bin high,count\n";
    if (histogram)
        for (std::size_t k = 0; k < histogram->Counts.size(); ++k)
            out << FigureText(histogram->Edge(k)) << "," << FigureText(histogram->Edge(k + 1)) << ","
                << histogram->Counts[k] << "\n";
    // The empty middle field keeps these counts in the third column. Without a histogram the first
    // two are written as 0, while the missing cells still come from the statistics.
    out << "below,," << (histogram ? histogram->Below : 0) << "\n"
        << "above,," << (histogram ? histogram->Above : 0) << "\n"
        << "missing,," << statistics.Missing << "\n";
}

} // namespace quorin
