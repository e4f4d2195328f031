// SPDX-License-Identifier: GPL-3.0-or-later
#include "Session.h"

#include "LoadedProduct.h"
#include "ProductError.h"
#include "ProductTime.h"
#include "SavedColourScales.h"
#include "ScaleChoiceText.h"

#include <utility>

namespace quorin {

namespace {

// A single file opened alone: a sequence of one, dated when its file or
// its name says when it was taken.
TProductSequence SequenceOfOne(const std::string& path, const TProductModel& model)
{
    TSequenceEntry entry{path, {}, model.Variable};
    if (const auto time = TimeCoverageOf(model, path))
        entry.Time = *time;
    return TProductSequence{{entry}, {}, {}};
}

} // namespace

TSession::TSession(const std::string& boundaryFile) : FDocument(boundaryFile) {}

void TSession::BeginSequence(TProductSequence sequence)
{
    EndSequence();
    FSequence = std::move(sequence);
    FSequenceOpen = true;
    FSharedScale = {};
    Announce(&TListener::Begun);
}

void TSession::EndSequence()
{
    FSequence = {};
    FSequenceOpen = false;
    FPlace = -1;
    FShownPlace = -1;
    Announce(&TListener::Cleared);
}

void TSession::ShowAlone(TLoadedProduct& loaded, const std::string& fileName, TLoadFeedback& feedback)
{
    Announce(&TListener::Leaving);
    FDocument.Install(loaded, feedback);
    EndSequence();
    FSequence = SequenceOfOne(fileName, *FDocument.Model());
    FPlace = 0;
    FShownPlace = 0;
    ApplySavedColourScale();
    Announce(&TListener::Shown);
}

void TSession::ShowPlace(int place, TLoadedProduct& loaded, TLoadFeedback& feedback)
{
    if (!FSharedScale.Known())
        FSharedScale.Apply(*loaded.Read.Model);
    Announce(&TListener::Leaving);
    FDocument.Install(loaded, feedback);
    // The person's colour scale of the variable, as for a product opened alone.
    ApplySavedColourScale();
    FShownPlace = place;
    Announce(&TListener::Shown);
}

std::string TSession::ShownProductPath() const
{
    if (FShownPlace >= 0 && std::size_t(FShownPlace) < FSequence.Entries.size())
        return FSequence.Entries[std::size_t(FShownPlace)].Path;
    const TProductModelPtr& model = FDocument.Model();
    return model ? model->FileName : std::string();
}

std::function<bool(TProductModel&)> TSession::SharedScaleAdjust() const
{
    // A copy: read on the worker thread, while the session's own may be set
    // by the first product shown.
    if (!FSharedScale.Known())
        return {};
    return [scale = FSharedScale](TProductModel& model) mutable { return scale.Apply(model); };
}

bool TSession::SetColourScale(const TScaleChoice& choice)
{
    const TProductModelPtr model = FDocument.Model();
    if (!model)
        return false;
    if (const std::string problem = ScaleProblemFor(*model, choice); !problem.empty()) {
        Problem("The colour scale cannot show " + model->Variable + ".", problem);
        return false;
    }
    FDocument.SetScaleChoice(choice);
    SaveScale(model->Variable, choice);
    Announce(&TListener::ScaleChanged);
    return true;
}

void TSession::SetGraticule(bool drawn)
{
    FDocument.SetGraticule(drawn);
    Announce(&TListener::LinesChanged);
}

void TSession::AddOverlay(const std::string& fileName)
{
    FDocument.AddOverlay(fileName);
    Announce(&TListener::LinesChanged);
}

void TSession::RemoveOverlay(std::size_t index)
{
    FDocument.RemoveOverlay(index);
    Announce(&TListener::LinesChanged);
}

void TSession::ApplySavedColourScale()
{
    const TProductModelPtr model = FDocument.Model();
    if (!model)
        return;
    const TScaleChoiceText text = SavedScaleText(model->Variable);
    if (text.Min.empty() && text.Max.empty() && text.Scale.empty() && text.Palette.empty())
        return;
    TScaleChoice choice;
    std::string problem;
    try {
        problem = ParseScaleChoice(text, choice);
    } catch (const std::exception& error) {
        // The table kept for the variable is gone or damaged: the product's
        // own scale, and the reason why.
        Problem(error.what(), ReasonOf(error));
        return;
    }
    if (problem.empty())
        problem = ScaleProblemFor(*model, choice);
    if (!problem.empty()) {
        Problem("The colour scale kept for " + model->Variable + " cannot show this product.", problem);
        return;
    }
    FDocument.SetScaleChoice(choice);
}

void TSession::Announce(std::function<void()> TListener::*event) const
{
    // A copy: a listener may add another while the news goes round.
    const std::vector<TListener> listeners = FListeners;
    for (const TListener& listener : listeners)
        if (listener.*event)
            (listener.*event)();
}

void TSession::Problem(const std::string& text, const std::string& reason) const
{
    if (ReportProblem)
        ReportProblem(text, reason);
}

} // namespace quorin
