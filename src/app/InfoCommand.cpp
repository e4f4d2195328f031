/*
 * Prints a text summary of one product without painting it. ProductInfo turns a compressed name
 * into its twin, reads the product, turns away one that carries a notice or has no cells, computes
 * the statistics and hands model and figures to WriteInfo. The report is written after these
 * checks, so a product that fails one leaves `out` untouched.
 */
#include "InfoCommand.h"

#include "CellsCutShort.h"
#include "CompressedTwin.h"
#include "ConsoleFeedback.h"
#include "FileNames.h"
#include "ProductError.h"
#include "ProductStatistics.h"
#include "ValueText.h"

#include <ostream>

namespace quorin {

namespace {

const char* GridName(std::uint8_t grid)
{
    switch (grid) {
    case 1: return " (the 4 km grid)";
    case 2: return " (the 9 km grid)";
    default: return "";
    }
}

void WriteInfo(const TProductModel& model, const TProductStatistics& stats, std::ostream& out)
{
    out << "File: " << FileNamePart(model.FileName) << "\n"
        << "Format: " << model.Format << "\n"
        << "Variable: " << model.Variable;
    if (!model.LongName.empty())
        out << " (" << model.LongName << ")";
    out << "\nUnits: " << (model.Units.empty() ? "none given" : model.Units) << "\n"
        << "Grid: " << model.Columns << " x " << model.Rows << " cells (columns x rows)" << GridName(model.ProductGrid) << "\n"
        << "Extent: north " << SignificantText(model.Extent.North, 6) << ", south " << SignificantText(model.Extent.South, 6)
        << ", west " << SignificantText(model.Extent.West, 6) << ", east " << SignificantText(model.Extent.East, 6) << "\n"
        << "Time coverage: ";
    // One missing end is still written as a range with a blank side; "not given" needs both to be
    // empty.
    if (model.TimeStart.empty() && model.TimeEnd.empty())
        out << "not given\n";
    else
        out << model.TimeStart << " to " << model.TimeEnd << "\n";
    out << "Valid cells: " << stats.Valid << "\n"
        << "Fill cells: " << stats.Missing << "\n";
    // With no valid cell there is no range or mean to show, so the three lines are left out.
    if (stats.Valid > 0)
        out << "Minimum: " << SignificantText(stats.Min, 6) << "\n"
            << "Mean: " << SignificantText(stats.Mean, 6) << "\n"
            << "Maximum: " << SignificantText(stats.Max, 6) << "\n";
}

} // namespace

int ProductInfo(const std::string& product, std::ostream& out, std::ostream& errors, const TReadOptions& options)
{
    TConsoleFeedback feedback(errors);
    try {
        std::string name = product;
        if (IsCompressedName(name)) {
            try {
                name = ResolveCompressedTwin(name, feedback);
            } catch (const std::exception& error) {
                // The assignment did not happen when the call threw, so `name` is still the path
                // the caller gave.
                feedback.ShowProblem("Error with file:  " + name, error.what());
                return 1;
            }
        }
        TReadResult read = ReadProduct(name, options);
        if (!read.Notice.empty()) {
            feedback.ShowProblem(read.Notice, read.NoticeReason);
            return 1;
        }
        if (!read.Model->HasCells()) {
            errors << "No raster to read: the file is too small to hold a product grid.\n";
            return 1;
        }
        const TProductStatistics stats = ComputeStatistics(*read.Model);
        // Asked after ComputeStatistics has gone through the cells: a file cut short during that
        // read yields zeros, which would have entered the minimum and the mean. The figures are
        // then dropped unprinted.
        if (DropCellsCutShort(read)) {
            feedback.ShowProblem(read.Notice, read.NoticeReason);
            return 1;
        }
        WriteInfo(*read.Model, stats, out);
        return 0;
    } catch (const std::exception& e) {
        feedback.ShowError(e);
    } catch (...) {
        errors << "An unknown error occurred.\n";
    }
    return 1;
}

} // namespace quorin
