// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportCommand.h"

#include "InputFiles.h"
#include "AtomicFile.h"
#include "CellsCutShort.h"
#include "CommandLine.h"
#include "LineOverlays.h"
#include "OutputFormats.h"
#include "ProductOpening.h"
#include "StreamFeedback.h"
#include "ExportCells.h"
#include "ExportFormat.h"
#include "ExportWrite.h"
#include "InterruptWatch.h"
#include "PictureExport.h"
#include "ProductError.h"
#include "ProductProgress.h"

#include <ostream>

namespace quorin {

namespace {

const char* const Positional[] = {"OUT", "PRODUCT"};

int Run(const TCommandLine& line, std::ostream&, std::ostream& errors)
{
    return ExportProduct(line.Output, line.Product, errors, line.Read, line.Region);
}

int RunPicture(const TCommandLine& line, std::ostream&, std::ostream& errors);

// The one line of usage that goes with a refusal: what --export takes, in
// the form asked for.
int Refuse(const std::string& message, std::ostream& errors, const TCommand& entry = ExportCommandEntry)
{
    errors << "quorin: " << message << "\nUsage: quorin " << entry.Word << " " << entry.Synopsis << "\n";
    return 2;
}

// The write's share in percent on one line of a terminal's standard error,
// rewritten as it grows and cleared at the end; nothing elsewhere. Ctrl+C
// cancels the write.
class TWriteProgress : public TLoadFeedback {
public:
    TWriteProgress(std::ostream& errors, const std::string& output)
        : FErrors(errors), FOutput(output), FShown(TProductProgress::Watched(errors))
    {
    }
    ~TWriteProgress() override
    {
        if (FPercent >= 0)
            FErrors << "\r\033[K" << std::flush;
    }
    TWriteProgress(const TWriteProgress&) = delete;
    TWriteProgress& operator=(const TWriteProgress&) = delete;

    void Progress(double fraction) override
    {
        const int percent = int(fraction * 100);
        if (!FShown || percent == FPercent)
            return;
        FPercent = percent;
        FErrors << "\rquorin: writing " << FOutput << " " << percent << "%" << std::flush;
    }
    bool Cancelled() const override { return TInterruptWatch::Interrupted(); }
    // The writers raise what goes wrong; they have nothing else to say.
    void ShowMessage(const std::string&) override {}

private:
    std::ostream& FErrors;
    std::string FOutput;
    bool FShown;
    int FPercent = -1;
};

int ExportPicture(const TCommandLine& line, std::ostream& errors);

int RunPicture(const TCommandLine& line, std::ostream&, std::ostream& errors)
{
    for (const std::string& warning : line.Warnings)
        errors << "quorin: " << warning << "\n";
    return ExportPicture(line, errors);
}

} // namespace

const TCommand ExportCommandEntry{
    "--export",
    "OUT.tif|OUT.nc|OUT.csv [--region W,S,E,N] PRODUCT",
    "write the values of PRODUCT's cells for other\n"
    "programs: .tif a float32 GeoTIFF (EPSG:4326,\n"
    "NaN as nodata), .nc CF netCDF-4, .csv\n"
    "latitude,longitude,value of the valid cells\n"
    "(only with --region); with --region, the\n"
    "cells whose centres lie in it\n",
    Positional,
    2,
    "--export takes OUT and PRODUCT",
    Run,
    false,
};

const TCommand PictureExportCommandEntry{
    "--export",
    "OUT.tif --rgb|OUT.kmz [VIEW OPTIONS] [--region W,S,E,N] PRODUCT",
    "write the picture as --render draws it, no\n"
    "legend: .tif --rgb an RGBA GeoTIFF in the\n"
    "view's projection and its CRS (transparent\n"
    "where the view has no world), .kmz a ground\n"
    "overlay of the product's grid with its legend\n"
    "on the screen; with --region, the product's\n"
    "grid cut to the region\n",
    Positional,
    2,
    "--export takes OUT and PRODUCT",
    RunPicture,
    true,
};

bool ExportsPicture(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--rgb")
            return true;
        // A picture format that no values format shares: a .kmz.
        if (OutputFormatOf(argument, TOutputKind::Picture) && !OutputFormatOf(argument, TOutputKind::Values))
            return true;
    }
    return false;
}

int ExportProduct(const std::string& output, const std::string& product, std::ostream& errors,
                  const TReadOptions& options, const std::optional<TGeoRegion>& region)
{
    const std::optional<TExportFormat> format = ExportFormatOf(output);
    if (!format)
        return Refuse("--export writes " + std::string(ExportExtensions()) + ", not " + output, errors);
    // Every valid cell of a 4 km grid is 37 million lines: asked for by
    // mistake far more often than on purpose.
    if (*format == TExportFormat::Csv && !region)
        return Refuse("a .csv export needs --region WEST,SOUTH,EAST,NORTH", errors);
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        // Before anything is read or written: the export must never take
        // the place of what it is made from.
        RefuseOverwriting(output, product);
        std::optional<TOpenedProduct> opened = OpenWhole(product, options, feedback);
        if (!opened)
            return 1;
        RefuseOverwriting(output, opened->FileRead);
        TReadResult& read = opened->Read;
        const TProductModel& model = *read.Model;
        WarnOfUnusedReadOptions(options, model, errors);
        TExportCells cells;
        try {
            cells = SelectExportCells(model, region);
        } catch (const ERegionNotExportable& e) {
            return Refuse(e.what(), errors);
        }
        TAtomicFile file(output);
        try {
            const TInterruptWatch interrupts;
            TWriteProgress progress(errors, output);
            WriteExport(model, cells, *format, file, &progress, product);
        } catch (const ELoadCancelled&) {
            errors << "Export cancelled: nothing was written to " << output << "\n";
            return 1;
        }
        // Cells that read as zeros since the file was cut are no values:
        // the temporary goes, and the output's name is left as it was.
        if (DropCellsCutShort(read)) {
            feedback.ShowProblem(read.Notice, read.NoticeReason);
            return 1;
        }
        file.Commit();
        return 0;
    });
}

namespace {

int ExportPicture(const TCommandLine& line, std::ostream& errors)
{
    const std::string& output = line.Output;
    const std::optional<TPictureFormat> format = PictureFormatOf(output);
    if (format == TPictureFormat::GeoTiff && !line.Rgb)
        return Refuse("a .tif picture needs --rgb; without it, --export writes the values", errors,
                      PictureExportCommandEntry);
    if (format != TPictureFormat::GeoTiff && line.Rgb && ExportFormatOf(output))
        return Refuse("--rgb writes a GeoTIFF picture (.tif, .tiff), not " + output, errors,
                      PictureExportCommandEntry);
    if (const std::string problem = PictureExportProblem(output, line.View, line.Region.has_value());
        !problem.empty())
        return Refuse(problem, errors, PictureExportCommandEntry);
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        // Before anything is read or written: the picture must never take
        // the place of what it is made from.
        RefuseOverwritingAny(output, PictureInputs({line.Product}, line.View, line.Overlays));
        const TLineOverlays lines(line.Overlays);
        std::optional<TOpenedProduct> opened = OpenWhole(line.Product, line.Read, feedback);
        if (!opened)
            return 1;
        RefuseOverwriting(output, opened->FileRead);
        TReadResult& read = opened->Read;
        const TProductModel& model = *read.Model;
        WarnOfUnusedReadOptions(line.Read, model, errors);
        TAtomicFile file(output);
        try {
            const TInterruptWatch interrupts;
            TWriteProgress progress(errors, output);
            WriteProductPicture(model, *format, file, line.View, line.Region, lines.Drawn(line.View), &progress,
                                errors);
        } catch (const EPictureNotSensible& e) {
            return Refuse(e.what(), errors, PictureExportCommandEntry);
        } catch (const ELoadCancelled&) {
            errors << "Export cancelled: nothing was written to " << output << "\n";
            return 1;
        }
        if (DropCellsCutShort(read)) {
            feedback.ShowProblem(read.Notice, read.NoticeReason);
            return 1;
        }
        file.Commit();
        return 0;
    });
}

} // namespace

} // namespace quorin
