// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnimateCommand.h"
#include "InputFiles.h"

#include "AnimationWriter.h"
#include "AtomicFile.h"
#include "CommandLine.h"
#include "LineOverlays.h"
#include "OutputFormats.h"
#include "ScaleLoading.h"
#include "CommandTable.h"
#include "StreamFeedback.h"
#include "ProductProgress.h"
#include "ProductSequence.h"
#include "SequenceAnimation.h"

#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace quorin {

namespace {

// A picture a video can take, when --size does not say.
constexpr TPictureSize DefaultSize{1280, 720};

// Why the output and the size make no sense together; "" when they do.
std::string RefusedOutput(const std::string& output, const TPictureSize& size)
{
    const TOutputFormat* format = OutputFormatOf(output, TOutputKind::Animation);
    if (!format)
        return "--animate writes a " + ExtensionList({TOutputKind::Animation}) + " file, not " + output;
    const TAnimationFormat writer = std::get<TAnimationFormat>(format->Writer);
    if (writer != TAnimationFormat::Gif && (size.Width % 2 != 0 || size.Height % 2 != 0))
        return "a ." + std::string(format->Extension()) + " animation's sizes must be even, not " +
               std::to_string(size.Width) + "x" + std::to_string(size.Height);
    return AnimationSizeProblem(writer, size.Width, size.Height);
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
    TStreamFeedback feedback(errors);
    return RunReportingErrors(feedback, errors, [&] {
        RefuseOverwritingAny(output, PictureInputs(products, line.View, line.Overlays));
        const TLineOverlays lines(line.Overlays);
        const TProductSequence sequence = BuildSequence(products, TSequenceOptions{line.Read.Variable, std::nullopt, line.Read.Band}, feedback);
        // Before a frame is drawn: the animation must never take the place
        // of a product it shows, under whatever name it was found.
        RefuseOverwritingAny(output, SequenceInputs(sequence));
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
        TAnimationLook look{line.Read, line.View.Spec, lines.Drawn(line.View), size, line.FramesPerSecond,
                            LoadScaleChoice(line.View.Scale)};
        look.Drawn.Legend = true;
        TSequenceAnimation animation(output, look);
        TProductProgress progress(errors, TProductProgress::Watched(errors));
        for (std::size_t i = 0; i < sequence.Entries.size(); ++i) {
            progress.Show(i, sequence.Entries.size());
            // Messages of a product wait until its progress line is gone.
            std::ostringstream messages;
            TStreamFeedback productFeedback(messages);
            animation.Add(sequence.Entries[i], productFeedback);
            if (!messages.str().empty()) {
                progress.Clear();
                errors << messages.str();
            }
        }
        progress.Clear();
        if (animation.Frames() == 0) {
            errors << "quorin: no product gave a frame\n";
            return 1;
        }
        animation.Finish();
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
    Positional,
    -2,
    "--animate takes OUT and a FOLDER or one or more PRODUCTs",
    Run,
    true,
};

} // namespace quorin
