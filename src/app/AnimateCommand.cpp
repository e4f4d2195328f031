// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimateCommand.h"

#include "AnimationWriter.h"
#include "AtomicFile.h"
#include "CellsCutShort.h"
#include "CommandLine.h"
#include "CommandOverlays.h"
#include "CommandProduct.h"
#include "CommandScale.h"
#include "CommandTable.h"
#include "ConsoleFeedback.h"
#include "DateStamp.h"
#include "ModelColours.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "ProductModel.h"
#include "ProductProgress.h"
#include "ProductSequence.h"
#include "RenderView.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace quorin {

namespace {

// A picture a video can take, when --size does not say.
constexpr TPictureSize DefaultSize{1280, 720};

std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Why the output and the size make no sense together; "" when they do.
std::string RefusedOutput(const std::string& output, const TPictureSize& size)
{
    const std::string extension = LowerExtension(output);
    if (extension != ".gif" && extension != ".webm" && extension != ".mp4")
        return "--animate writes a .gif, .webm or .mp4 file, not " + output;
    if (extension != ".gif" && (size.Width % 2 != 0 || size.Height % 2 != 0))
        return "a " + extension + " animation's sizes must be even, not " + std::to_string(size.Width) + "x" +
               std::to_string(size.Height);
    return {};
}

// The colour scale every frame shares. The chlorophyll scale is fixed;
// another variable's display range is the first product's, so that a colour
// means the same value in every frame.
class TSharedScale {
public:
    void Apply(TProductModel& model)
    {
        if (!FFirst) {
            FFirst = TScale{model.Scale, model.DisplayMin, model.DisplayMax};
            return;
        }
        if (FFirst->Scale == TValueScale::Chlorophyll)
            return;
        model.Scale = FFirst->Scale;
        model.DisplayMin = FFirst->Min;
        model.DisplayMax = FFirst->Max;
    }

private:
    struct TScale {
        TValueScale Scale;
        float Min, Max;
    };
    std::optional<TScale> FFirst;
};

struct TAnimationJob {
    std::string Output;
    const TCommandLine& Line;
    TPictureSize Size;
    TViewOverlays Drawn;
    TSharedScale Scale;
    TScaleChoice Chosen; // --range, --scale, --palette
    std::unique_ptr<TAnimationWriter> Writer; // opened with the first frame
};

// The frame of one product, or nothing when it could not be read (its
// message and reason then went to `feedback`).
std::unique_ptr<TBitmap> DrawFrame(const TSequenceEntry& entry, TAnimationJob& job, TConsoleFeedback& feedback)
{
    RefuseOverwriting(job.Output, entry.Path);
    TReadOptions read = job.Line.Read;
    read.Variable = entry.Variable;
    std::optional<TOpenedProduct> opened = OpenForCommand(entry.Path, read, feedback, TTwinPolicy::Memory);
    if (!opened)
        return nullptr;
    TReadResult& result = opened->Read;
    TProductModel& model = *result.Model;
    if (!model.HasCells()) {
        feedback.ShowProblem(entry.Path + ": no raster to draw: the file is too small to hold a product grid.",
                             ProductLayout::NoGridReason());
        return nullptr;
    }
    job.Scale.Apply(model);
    if (const std::string problem = ScaleProblemFor(model, job.Chosen); !problem.empty()) {
        feedback.ShowProblem(entry.Path + ": the colour scale of " + model.Variable + ": " + problem, {});
        return nullptr;
    }
    std::unique_ptr<TBitmap> frame = RenderView(&model, job.Line.View.Spec, job.Drawn, job.Size, job.Chosen);
    // Cells that read as zeros since the file was cut are no picture.
    if (DropCellsCutShort(result)) {
        feedback.ShowProblem(result.Notice, result.NoticeReason);
        return nullptr;
    }
    DrawDateStamp(*frame, DateStampText(entry.Time));
    return frame;
}

// Adds the product's frame; false when the product failed.
bool AddFrame(const TSequenceEntry& entry, TAnimationJob& job, TConsoleFeedback& feedback)
{
    std::unique_ptr<TBitmap> frame;
    try {
        frame = DrawFrame(entry, job, feedback);
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const EAnimationFailed&) {
        throw;
    } catch (const std::exception& error) {
        feedback.ShowError(error);
        return false;
    }
    if (!frame)
        return false;
    if (!job.Writer)
        job.Writer = OpenAnimation(job.Output, {job.Size.Width, job.Size.Height, job.Line.FramesPerSecond});
    job.Writer->AddFrame(*frame);
    return true;
}

int Refuse(const std::string& message, std::ostream& errors)
{
    errors << "quorin: " << message << "\n" << UsageText();
    return 2;
}

int Run(const TCommandLine& line, std::ostream&, std::ostream& errors)
{
    const TPictureSize size =
        line.View.SizeGiven ? TPictureSize{line.View.Width, line.View.Height} : DefaultSize;
    const std::string output = line.Positional.front();
    if (const std::string refused = RefusedOutput(output, size); !refused.empty())
        return Refuse(refused, errors);
    for (const std::string& warning : line.Warnings)
        errors << "quorin: " << warning << "\n";
    const std::vector<std::string> products(line.Positional.begin() + 1, line.Positional.end());
    TConsoleFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        for (const std::string& overlay : line.Overlays)
            RefuseOverwriting(output, overlay);
        const TCommandOverlays lines(line.Overlays);
        const TProductSequence sequence = BuildSequence(products, TSequenceOptions{line.Read.Variable}, feedback);
        for (const TSequenceProblem& problem : sequence.Problems)
            feedback.ShowProblem(problem.Message, problem.Reason);
        for (const std::string& note : sequence.Notes)
            errors << "quorin: " << note << "\n";
        // Nothing to draw is a failure to write any frame, as when every
        // product fails, not a wrong command: the notes above say why.
        if (sequence.Entries.empty() && sequence.Problems.empty()) {
            errors << "quorin: no dated product to animate\n";
            return 1;
        }
        TAnimationJob job{output, line, size, lines.Drawn(line.View), {}, LoadScaleChoice(line.View.Scale), nullptr};
        job.Drawn.Legend = true;
        TProductProgress progress(errors, TProductProgress::Watched(errors));
        std::size_t frames = 0;
        for (std::size_t i = 0; i < sequence.Entries.size(); ++i) {
            progress.Show(i, sequence.Entries.size());
            // Messages of a product wait until its progress line is gone.
            std::ostringstream messages;
            TConsoleFeedback productFeedback(messages);
            frames += AddFrame(sequence.Entries[i], job, productFeedback) ? 1 : 0;
            if (!messages.str().empty()) {
                progress.Clear();
                errors << messages.str();
            }
        }
        progress.Clear();
        if (frames == 0) {
            errors << "quorin: no product gave a frame\n";
            return 1;
        }
        job.Writer->Finish();
        return 0;
    });
}

const char* const Positional[] = {"OUT", "PRODUCT"};

} // namespace

const TCommand AnimateCommandEntry{
    "--animate",
    "OUT [VIEW OPTIONS] [--fps N] FOLDER|PRODUCT...",
    "draw each product of FOLDER, or each\n"
    "PRODUCT, that carries a time, in time\n"
    "order, as --render would, its dates in\n"
    "the top-left corner, into the frames of\n"
    "OUT: a .gif, .webm or .mp4 animation\n",
    ogVariable | ogView | ogOverlay | ogAnimate,
    Positional,
    -2,
    "--animate takes OUT and a FOLDER or one or more PRODUCTs",
    Run,
    true,
};

} // namespace quorin
