// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeCommand.h"

#include "AtomicFile.h"
#include "BandChoice.h"
#include "CellsCutShort.h"
#include "CommandLine.h"
#include "ProductOpening.h"
#include "CommandTable.h"
#include "CompositeAccumulator.h"
#include "CompositeFile.h"
#include "CompositeRecognition.h"
#include "OutputFormats.h"
#include "StreamFeedback.h"
#include "ProductError.h"
#include "ProductProgress.h"
#include "ProductSequence.h"
#include "ProductTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

namespace quorin {

namespace {

int Refuse(const std::string& message, std::ostream& errors)
{
    errors << "quorin: " << message << "\n" << UsageText();
    return 2;
}

std::string Figure(double value)
{
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// The command as it could be typed again, for the file's history.
std::string CommandText(const TCommandLine& line)
{
    std::string text = "quorin --composite " + line.Positional.front() + " --method " +
                       CompositeMethodName(*line.Method);
    if (!line.Read.Variable.empty())
        text += " --variable " + line.Read.Variable;
    if (const TBandChoice& band = line.Read.Band; band.Wavelength)
        text += " --wavelength " + Figure(*band.Wavelength);
    else if (band.Band > 0)
        text += " --band " + std::to_string(band.Band);
    if (const auto& r = line.Region)
        text += " --region " + Figure(r->West) + "," + Figure(r->South) + "," + Figure(r->East) + "," +
                Figure(r->North);
    for (std::size_t i = 1; i < line.Positional.size(); ++i)
        text += " " + line.Positional[i];
    return text;
}

std::string HistoryLine(const TCommandLine& line)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return IsoTimeText(std::chrono::duration_cast<std::chrono::seconds>(now).count()) + ": " + CommandText(line);
}

// "2160 x 4320 cells over 90 N..90 S, 180 W..180 E" style, for the notes of
// products on another grid.
std::string GridText(const TProductModel& model)
{
    const TGeoExtent& e = model.Extent;
    return std::to_string(model.Rows) + " x " + std::to_string(model.Columns) + " cells over latitudes " +
           Figure(e.South) + ".." + Figure(e.North) + ", longitudes " + Figure(e.West) + ".." + Figure(e.East);
}

// Edges within this share of a cell are one edge: coordinates kept in
// single precision place the 9 km grid's edges a few millionths of a
// degree off, and no two grids of one size differ by so little.
constexpr double EdgeTolerance = 0.01;

bool SameGrid(const TProductModel& a, const TProductModel& b)
{
    if (a.Rows != b.Rows || a.Columns != b.Columns)
        return false;
    const double row = (b.Extent.North - b.Extent.South) / b.Rows * EdgeTolerance;
    const double column = (b.Extent.East - b.Extent.West) / b.Columns * EdgeTolerance;
    const auto near = [](double x, double y, double tolerance) { return std::fabs(x - y) <= tolerance; };
    return near(a.Extent.North, b.Extent.North, row) && near(a.Extent.South, b.Extent.South, row) &&
           near(a.Extent.West, b.Extent.West, column) && near(a.Extent.East, b.Extent.East, column);
}

// The line that shows how much of the file is written, where a person
// watches standard error: compressing a 4 km grid takes a while.
class TWriteProgress : public TLoadFeedback {
public:
    TWriteProgress(std::ostream& errors, std::string output)
        : FErrors(errors), FOutput(std::move(output)), FShown(TProductProgress::Watched(errors))
    {
    }
    ~TWriteProgress() override
    {
        if (FVisible)
            FErrors << "\r\033[K" << std::flush;
    }
    void Progress(double fraction) override
    {
        if (!FShown)
            return;
        FErrors << "\rquorin: writing " << FOutput << " " << int(fraction * 100) << "%" << std::flush;
        FVisible = true;
    }
    void ShowMessage(const std::string& text) override { FErrors << text << "\n"; }

private:
    std::ostream& FErrors;
    std::string FOutput;
    bool FShown;
    bool FVisible = false;
};

// The wavelength of the band a product shows; none without one.
std::optional<double> ShownWavelength(const TProductModel& model)
{
    const TProductBands& bands = model.Bands;
    if (bands.Shown <= 0 || bands.Wavelengths.size() != std::size_t(bands.Count))
        return std::nullopt;
    return bands.Wavelengths[std::size_t(bands.Shown - 1)];
}

// The composite being gathered: the first product used sets the grid, the
// variable and how the result is described.
class TComposite {
public:
    explicit TComposite(const TCommandLine& line) : FLine(line) {}

    // Adds one product of the sequence; messages go to `feedback`, notes to
    // `notes`. False when the region holds no cell of the grid, which ends
    // the composite.
    bool Add(const TSequenceEntry& entry, TStreamFeedback& feedback, std::ostream& notes)
    {
        TReadOptions read = FLine.Read;
        read.Variable = entry.Variable;
        std::optional<TOpenedProduct> opened = OpenOrReport(entry.Path, read, feedback, TTwinPolicy::Memory);
        if (!opened)
            return true;
        const TProductModel& model = *opened->Read.Model;
        if (!model.HasCells()) {
            feedback.ShowProblem(entry.Path + ": no raster to read: the file is too small to hold a product grid.", {});
            return true;
        }
        if (!FComposite) {
            TCompositeWindow window = CompositeWindow(model, FLine.Region);
            if (window.Empty()) {
                feedback.ShowProblem("no cell centre of the products' grid lies in the region", {});
                return false;
            }
            FGrid = std::make_shared<TProductModel>();
            *FGrid = model;
            FGrid->Cells = nullptr;
            FGrid->CellOwner.reset();
            FComposite.emplace(std::move(window), *FLine.Method);
        } else if (model.Variable != FGrid->Variable) {
            notes << "quorin: " << entry.Path << ": passed over: variable " << model.Variable << ", not "
                  << FGrid->Variable << "\n";
            return true;
        } else if (ShownWavelength(model) && ShownWavelength(*FGrid) && *ShownWavelength(model) != *ShownWavelength(*FGrid)) {
            // Cubes of other wavelengths would mix colours of light.
            notes << "quorin: " << entry.Path << ": passed over: band at "
                  << WavelengthText(*ShownWavelength(model)) << ", not " << WavelengthText(*ShownWavelength(*FGrid)) << "\n";
            return true;
        } else if (!SameGrid(model, *FGrid)) {
            notes << "quorin: " << entry.Path << ": passed over: its grid is " << GridText(model) << ", not "
                  << GridText(*FGrid) << "\n";
            return true;
        }
        if (!FComposite->Add(model)) {
            notes << "quorin: " << entry.Path << ": passed over: a composite takes at most "
                  << TCompositeAccumulator::MostProducts << " products\n";
            return true;
        }
        // Zeros read from a file that shrank meanwhile are in the sums now:
        // the composite is void, and nothing is written.
        if (DropCellsCutShort(opened->Read))
            ThrowWithReason(EProductFile(opened->Read.Notice), opened->Read.NoticeReason);
        FStart = std::min(FStart.value_or(entry.Time.Start), entry.Time.Start);
        FEnd = std::max(FEnd.value_or(entry.Time.End), entry.Time.End);
        return true;
    }

    std::uint32_t Products() const { return FComposite ? FComposite->Products() : 0; }

    void Write(const std::string& output, TLoadFeedback& feedback) const
    {
        TCompositeDescription d;
        d.Variable = FGrid->Variable;
        d.LongName = FGrid->LongName;
        // The band read is said in the name, as the file keeps no axis.
        if (const std::optional<double> nm = ShownWavelength(*FGrid)) {
            if (!d.LongName.empty())
                d.LongName += ' ';
            d.LongName.append("at ").append(WavelengthText(*nm));
        }
        d.Units = FGrid->Units;
        d.Scale = FGrid->Scale;
        d.DisplayMin = FGrid->DisplayMin;
        d.DisplayMax = FGrid->DisplayMax;
        d.TimeStart = IsoTimeText(*FStart);
        d.TimeEnd = IsoTimeText(*FEnd);
        d.History = HistoryLine(FLine);
        WriteCompositeFile(output, *FComposite, d, feedback);
    }

private:
    const TCommandLine& FLine;
    std::shared_ptr<TProductModel> FGrid; // the first product's, without cells
    std::optional<TCompositeAccumulator> FComposite;
    std::optional<std::int64_t> FStart;
    std::optional<std::int64_t> FEnd;
};

// An existing file at `output` that the composite is made from: one of the
// files named, or a file of a folder named. A link is followed to the file
// it names, which is what the write would replace, wherever the link lies.
bool AmongInputs(const std::string& output, const std::vector<std::string>& products)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(output, error))
        return false;
    const std::string folder = fs::weakly_canonical(output, error).parent_path().string();
    return std::any_of(products.begin(), products.end(), [&](const std::string& product) {
        return SameFile(product, output) || (fs::is_directory(product, error) && SameFile(product, folder));
    });
}

// Writing over an input loses it. Only an earlier composite in the folder
// it was made from may be replaced: it is passed over as a product and the
// new composite takes its place.
void RefuseOverwritingInputs(const std::string& output, const std::vector<std::string>& products)
{
    if (AmongInputs(output, products) && !IsCompositeFile(output))
        ThrowWithReason(EFileNotWritten("Cannot write " + output),
                        "It is a product the composite is made from, not a composite written before");
}

int Run(const TCommandLine& line, std::ostream&, std::ostream& errors)
{
    const std::string output = line.Positional.front();
    if (ExportFormatOf(output) != TExportFormat::NetCdf)
        return Refuse("--composite writes a netCDF file ending in .nc, not " + output, errors);
    if (!line.Method)
        return Refuse(std::string("--composite needs --method, one of: ") + CompositeMethodNames(), errors);
    const std::vector<std::string> products(line.Positional.begin() + 1, line.Positional.end());
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        RefuseOverwritingInputs(output, products);
        const TProductSequence sequence = BuildSequence(products, TSequenceOptions{line.Read.Variable, std::nullopt, line.Read.Band}, feedback);
        for (const TSequenceProblem& problem : sequence.Problems)
            feedback.ShowProblem(problem.Message, problem.Reason);
        for (const std::string& note : sequence.Notes)
            errors << "quorin: " << note << "\n";
        TComposite composite(line);
        TProductProgress progress(errors, TProductProgress::Watched(errors));
        for (std::size_t i = 0; i < sequence.Entries.size(); ++i) {
            // An earlier composite in the folder it was made from is no
            // product of the folder's own.
            if (SameFile(sequence.Entries[i].Path, output)) {
                progress.Clear();
                errors << "quorin: " << sequence.Entries[i].Path << ": passed over: it is the composite written\n";
                continue;
            }
            progress.Show(i, sequence.Entries.size());
            // Messages of a product wait until its progress line is gone.
            std::ostringstream messages;
            TStreamFeedback productFeedback(messages);
            const bool goOn = composite.Add(sequence.Entries[i], productFeedback, messages);
            if (!messages.str().empty()) {
                progress.Clear();
                errors << messages.str();
            }
            if (!goOn)
                return 1;
        }
        progress.Clear();
        if (composite.Products() == 0) {
            errors << "quorin: no product could be used for the composite\n";
            return 1;
        }
        TWriteProgress writing(errors, output);
        composite.Write(output, writing);
        return 0;
    });
}

const char* const Positional[] = {"OUT.nc", "PRODUCT"};

} // namespace

const TCommand CompositeCommandEntry{
    "--composite",
    "OUT.nc --method NAME [--region W,S,E,N] FOLDER|PRODUCT...",
    "reduce each product of FOLDER, or each\n"
    "PRODUCT, that carries a time, cell by\n"
    "cell to one netCDF-4 product OUT.nc,\n"
    "with the number of values of each cell\n",
    Positional,
    -2,
    "--composite takes OUT.nc and a FOLDER or one or more PRODUCTs",
    Run,
    false,
};

} // namespace quorin
