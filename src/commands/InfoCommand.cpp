// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoCommand.h"

#include "ArchiveGrids.h"
#include "CellsCutShort.h"
#include "CommandLine.h"
#include "ProductOpening.h"
#include "ComparisonText.h"
#include "CompressedTwin.h"
#include "StreamFeedback.h"
#include "FileNames.h"
#include "ProductComparison.h"
#include "ProductLayout.h"
#include "ProductStatistics.h"
#include "ProductTime.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

namespace quorin {

namespace {

// Up to six significant digits, no trailing zeros ("90", "0.0596", "1.2e-05").
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

const char* GridName(std::uint8_t grid)
{
    if (grid == FourKmGrid.ProductGrid)
        return " (the 4 km grid)";
    if (grid == NineKmGrid.ProductGrid)
        return " (the 9 km grid)";
    return "";
}

// The coverage as the file writes it, or else as the archive's name gives
// it, and where it came from. A file's own text is kept as written, to the
// fraction of a second.
void WriteTimeCoverage(const TProductModel& model, const std::string& product, std::ostream& out)
{
    out << "Time coverage: ";
    const auto coverage = TimeCoverageOf(model, product);
    if (coverage && coverage->Source == TTimeSource::File)
        out << model.TimeStart << " to " << model.TimeEnd << "\nTime source: file\n";
    else if (coverage)
        out << IsoTimeText(coverage->Start) << " to " << IsoTimeText(coverage->End) << "\nTime source: file name\n";
    else if (model.TimeStart.empty() && model.TimeEnd.empty())
        out << "not given\n";
    else
        out << model.TimeStart << " to " << model.TimeEnd << " (not a time that can be read)\n";
}

// Every variable that could be shown in its stead; a format of one
// variable names that one.
void WriteVariables(const TProductModel& model, std::ostream& out)
{
    out << "Variables: ";
    if (model.Variables.empty())
        out << model.Variable;
    for (std::size_t i = 0; i < model.Variables.size(); ++i)
        out << (i == 0 ? "" : ", ") << model.Variables[i];
    out << "\n";
}

// The band shown of a variable with bands, and how it was chosen when no
// one asked: the same words whether the axis has wavelengths or not.
void WriteBand(const TProductBands& bands, std::ostream& out)
{
    if (bands.Shown <= 0)
        return;
    const std::string of = std::to_string(bands.Shown) + " of " + std::to_string(bands.Count);
    if (!bands.Wavelengths.empty()) {
        out << "Wavelength: " << WavelengthText(bands.Wavelengths[std::size_t(bands.Shown - 1)]) << " (band " << of;
        if (bands.ByDefault)
            out << ", the nearest to " << WavelengthText(DefaultWavelength) << " by default";
        const auto [shortest, longest] = std::minmax_element(bands.Wavelengths.begin(), bands.Wavelengths.end());
        out << ")\nWavelengths: " << bands.Count << (bands.Count == 1 ? " band, " : " bands, ") << Number(*shortest)
            << " to " << WavelengthText(*longest) << "\n";
        return;
    }
    out << "Band: " << of << " on " << bands.Axis;
    if (bands.ByDefault)
        out << " (the first by default)";
    out << "\n";
}

// `twin` is the file a .bz2 was read through, empty for any other read: a
// twin in the cache lies far from its product, so its place is spelt out.
void WriteInfo(const TProductModel& model, const TProductStatistics& stats, const std::string& product,
               const std::string& twin, std::ostream& out)
{
    out << "File: " << FileNamePart(model.FileName) << "\n";
    if (!twin.empty())
        out << "Twin: " << twin << "\n";
    out << "Format: " << model.Format << "\n"
        << "Variable: " << model.Variable;
    if (!model.LongName.empty())
        out << " (" << model.LongName << ")";
    out << "\n";
    WriteVariables(model, out);
    WriteBand(model.Bands, out);
    out << "Units: " << (model.Units.empty() ? "none given" : model.Units) << "\n"
        << "Grid: " << model.Columns << " x " << model.Rows << " cells (columns x rows)" << GridName(model.ProductGrid) << "\n"
        << "Extent: north " << Number(model.Extent.North) << ", south " << Number(model.Extent.South)
        << ", west " << Number(model.Extent.West) << ", east " << Number(model.Extent.East) << "\n";
    WriteTimeCoverage(model, product, out);
    out << "Valid cells: " << stats.Valid << "\n"
        << "Fill cells: " << stats.Missing << "\n";
    if (stats.Valid > 0)
        out << "Minimum: " << Number(stats.Min) << "\n"
            << "Mean: " << Number(stats.Mean) << "\n"
            << "Maximum: " << Number(stats.Max) << "\n";
}

// "Region: W, S, E, N" as given.
void WriteRegion(const TGeoRegion& region, const TRegionStatistics& s, std::ostream& out)
{
    out << "Region: " << RegionBoxText(region) << "\n";
    WriteRegionFigures(s, out);
}

int Run(const TCommandLine& line, std::ostream& out, std::ostream& errors)
{
    return ProductInfo(line.Product, out, errors, line.Read, TInfoComparison{line.Compare, line.Operation},
                       line.Region);
}

const char* const Positional[] = {"PRODUCT"};

} // namespace

const TCommand InfoCommandEntry{
    "--info",
    "[--compare OTHER] [--region W,S,E,N] PRODUCT",
    "describe PRODUCT: format, variable, all\n"
    "variables on its grid, the band shown of\n"
    "one with bands, units, grid, extent,\n"
    "time coverage, valid and fill cells,\n"
    "minimum, mean and maximum; with\n"
    "--compare, the figures of PRODUCT against\n"
    "OTHER; with --region, the figures of the\n"
    "cells in a box of latitude and longitude\n",
    Positional,
    1,
    "--info takes one PRODUCT",
    Run,
    false,
};

int ProductInfo(const std::string& product, std::ostream& out, std::ostream& errors, const TReadOptions& options,
                const TInfoComparison& comparison, const std::optional<TGeoRegion>& region)
{
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        std::optional<TOpenedProduct> opened = OpenWhole(product, options, feedback);
        if (!opened)
            return 1;
        TReadResult& read = opened->Read;
        WarnOfUnusedReadOptions(options, *read.Model, errors);
        const TProductStatistics stats = ComputeStatistics(*read.Model);
        std::optional<TOpenedProduct> other;
        std::optional<TProductComparison> compared;
        if (!comparison.Other.empty()) {
            // Both read with the same options, so that --variable picks the
            // same variable from both.
            other = OpenWhole(comparison.Other, options, feedback);
            if (!other)
                return 1;
            if (other->Read.Model->Format != read.Model->Format)
                WarnOfUnusedReadOptions(options, *other->Read.Model, errors);
            compared = CompareProducts(*read.Model, *other->Read.Model,
                                       comparison.Operation.value_or(DefaultComparison(*read.Model)), &feedback);
        }
        std::optional<TRegionStatistics> inRegion;
        if (region)
            inRegion = ComputeRegionStatistics(*read.Model, *region, &feedback);
        // A file cut short while its cells were read voids all that was
        // computed from them.
        for (TReadResult* result : {&read, other ? &other->Read : nullptr})
            if (result && DropCellsCutShort(*result)) {
                feedback.ShowProblem(result->Notice, result->NoticeReason);
                return 1;
            }
        const bool throughTwin = IsCompressedName(product) && opened->FileRead != product;
        WriteInfo(*read.Model, stats, product, throughTwin ? opened->FileRead : std::string(), out);
        if (compared)
            WriteComparison(*compared, comparison.Other, out);
        if (inRegion)
            WriteRegion(*region, *inRegion, out);
        return 0;
    });
}

} // namespace quorin
