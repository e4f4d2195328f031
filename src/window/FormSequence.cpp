// SPDX-License-Identifier: GPL-3.0-or-later
// A folder's products, or several files, as a sequence the window steps
// through: the time bar, play, and the neighbours read ahead so that a step
// shows at once.
#include "QuorinForm.h"

#include "BackgroundLoad.h"
#include "BackgroundSequence.h"
#include "DateStamp.h"
#include "ExceptionReport.h"
#include "ProductSummary.h"
#include "RasterView.h"
#include "TimeBar.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace quorin {

namespace {
constexpr const char* RateKey = "sequence/framesPerSecond";
// Limits only the tooltip's lines; the count in the label still covers all the details.
constexpr int DetailsInTooltip = 30;
constexpr int SequenceTextWidth = 360;

QString Plain(const std::string& text) { return QString::fromStdString(text); }

// One line of the details: the file's name, its message and reason.
QString DetailLine(const std::string& path, const std::string& text, const std::string& reason)
{
    QString line = QFileInfo(Plain(path)).fileName() + ": " + Plain(text);
    if (!reason.empty())
        line += " (" + Plain(reason) + ")";
    return line;
}

// A copy for the view to take: the document swaps the picture into its own
// and draws lines over it, while the held one stays as read, for the next
// step back to it.
std::unique_ptr<TLoadedProduct> CopyForShowing(const TLoadedProduct& held)
{
    auto copy = std::make_unique<TLoadedProduct>();
    copy->Name = held.Name;
    copy->Read = held.Read;
    // The colours are made afresh from the model, not copied from the held product, so the shown
    // copy has a colour object of its own.
    copy->Colours = std::make_unique<TModelColours>(held.Read.Model.get());
    const TBitmap& from = *held.Raster;
    TBitmap& to = *copy->Raster;
    to.SetPixelFormat(from.PixelFormat());
    to.SetSizeForPainting(from.Width(), from.Height());
    // The block copy uses the source's stride for both bitmaps, so it relies on the format and
    // size having been set equal just before. An empty picture has no bytes to copy.
    if (!from.Empty())
        std::memcpy(to.Bits(), from.Bits(), from.Stride() * std::size_t(from.Height()));
    return copy;
}

// What a product's read tells on its way goes to the status bar, not to
// boxes: a sequence that plays on must not stop for a click.
class TStatusFeedback : public TLoadFeedback {
public:
    explicit TStatusFeedback(std::function<void(const std::string&, const std::string&)> show) : FShow(std::move(show)) {}
    void ShowMessage(const std::string& text) override { FShow(text, {}); }
    void ShowProblem(const std::string& text, const std::string& reason) override { FShow(text, reason); }

private:
    std::function<void(const std::string&, const std::string&)> FShow;
};

} // namespace

void TFormQuorin::CreateSequenceActions()
{
    MenuFileOpenFolder = new QAction("Open &Folder...", this);
    MenuFileOpenFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(MenuFileOpenFolder, &QAction::triggered, this, [this] { OpenFolder(); });

    // The window's own keys: they step wherever the focus is, the view's
    // included, which would otherwise scroll with them.
    const auto add = [this](const char* title, QKeySequence key, std::function<void()> work) {
        // No menu is given these actions here, so addAction on the window is what makes their keys
        // work. They start disabled, and UpdateSequenceActions enables them once there are two
        // products or more.
        auto* action = new QAction(title, this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, [work = std::move(work)] { work(); });
        addAction(action);
        return action;
    };
    ActionStepBack = add("Previous Product", QKeySequence(Qt::Key_PageUp), [this] { StepSequence(-1); });
    ActionStepForward = add("Next Product", QKeySequence(Qt::Key_PageDown), [this] { StepSequence(1); });
    ActionFirst = add("First Product", QKeySequence(Qt::Key_Home), [this] { ShowSequenceAt(0); });
    // The size is read when the key is pressed, not when the action is made. With no entries the
    // index is -1, which ShowSequenceAt refuses.
    ActionLast = add("Last Product", QKeySequence(Qt::Key_End),
                     [this] { ShowSequenceAt(int(FSession.Sequence().Entries.size()) - 1); });
    ActionPlay = add("Play or Pause", QKeySequence(Qt::Key_Space), [this] { SetPlaying(!Playing()); });

    AskOpenFolder = [this](const QString& folder) {
        return QFileDialog::getExistingDirectory(this, "Open Folder", folder);
    };
    AskExportFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Export Animation", suggestion,
                                            "GIF animations (*.gif);;WebM videos (*.webm);;MP4 videos (*.mp4)");
    };
    connect(&FPlayTimer, &QTimer::timeout, this, [this] { PlayTick(); });
}

void TFormQuorin::CreateTimeBar()
{
    TimeBarDisplay = new TimeBar;
    TimeBarHolder = new QToolBar("Time");
    TimeBarHolder->setMovable(false);
    TimeBarHolder->setFloatable(false);
    // Whether the bar shows follows the sequence alone: BeginSequence shows it and SequenceCleared
    // hides it. The disabled action keeps the toolbar menu from overriding that.
    TimeBarHolder->toggleViewAction()->setEnabled(false);
    TimeBarHolder->addWidget(TimeBarDisplay);
    addToolBar(Qt::BottomToolBarArea, TimeBarHolder);
    TimeBarHolder->hide();
    // The stored rate is put in before OnRate is attached, so restoring it cannot write it back to
    // the settings.
    TimeBarDisplay->SetRate(QSettings().value(RateKey, TimeBar::DefaultRate).toInt());
    TimeBarDisplay->OnSeek = [this](int index) { ShowSequenceAt(index); };
    TimeBarDisplay->OnPlayPause = [this] { SetPlaying(!Playing()); };
    // A new rate changes the interval of a running timer only; when paused it is enough to store
    // it, since SetPlaying asks the bar for its rate at each start. The interval is in whole
    // milliseconds: 3 frames a second gives 333.
    TimeBarDisplay->OnRate = [this](int rate) {
        QSettings().setValue(RateKey, rate);
        if (Playing())
            FPlayTimer.setInterval(1000 / rate);
    };
    LabelSequence = new QLabel;
    statusBar()->addPermanentWidget(LabelSequence);
    LabelSequence->hide();
}

void TFormQuorin::OpenFolder()
{
    const QString folder = AskOpenFolder(FLastFolder);
    if (folder.isEmpty())
        return;
    OpenPaths({folder});
}

void TFormQuorin::OpenPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A single path that is not a folder is loaded as a plain product. A folder, even one holding
    // a single product, and a list of several paths go through the sequence build.
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        LoadProduct(paths.first());
        return;
    }
    StartSequenceBuild(paths);
}

// Starts reading the list of products in the background; SequenceBuilt takes the result. One build
// at a time is current, the one whose id equals FSequenceBuildId.
void TFormQuorin::StartSequenceBuild(const QStringList& paths)
{
    if (FSequenceBuild) {
        // The build being replaced may still be running, so it is cancelled and kept in
        // FRetiredBuilds under its id instead of being destroyed here. SequenceBuilt frees it when
        // its own end is announced.
        FSequenceBuild->Cancel();
        FRetiredBuilds.emplace_back(FSequenceBuildId, std::move(FSequenceBuild));
    }
    std::vector<std::string> list;
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    const QString name = paths.size() == 1 ? QFileInfo(paths.first()).fileName() : QString("%1 files").arg(paths.size());
    LabelLoading->setText("Reading " + name);
    LabelLoading->setToolTip(paths.join('\n'));
    const unsigned id = ++FSequenceBuildId;
    // The end is posted to the window's event loop, so SequenceBuilt never runs inside the build's
    // own callback, where it would destroy the object that is calling it. The id tells which build
    // has ended.
    FSequenceBuild = std::make_unique<TBackgroundSequence>(std::move(list), TSequenceOptions{}, [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { SequenceBuilt(id); }, Qt::QueuedConnection);
    });
    ShowBusy(true);
}

void TFormQuorin::SequenceBuilt(unsigned id)
{
    // The end of a build that was replaced: if 4 gave way to 5, the call with 4 only frees the
    // retired object and leaves the window's state to build 5.
    if (id != FSequenceBuildId || !FSequenceBuild) {
        std::erase_if(FRetiredBuilds, [id](const auto& retired) { return retired.first == id; });
        return;
    }
    // Taken out of the member first, so the window no longer counts a build as running while the
    // result is handled. The local pointer must last to the end of the method, as `result` and
    // `sequence` refer into it.
    const std::unique_ptr<TBackgroundSequence> build = std::move(FSequenceBuild);
    TBackgroundSequence::TResult& result = build->Result();
    ShowBusy(Loading());
    if (result.Cancelled) {
        // Every way out without a sequence drops the wish to maximise; left set, it would act on
        // some later product that has nothing to do with this open.
        FMaximiseAfterLoad = false;
        return;
    }
    if (result.Error) {
        FMaximiseAfterLoad = false;
        ExceptionReport::Report(result.Error);
        return;
    }
    TProductSequence& sequence = result.Sequence;
    QStringList details;
    for (const TSequenceProblem& problem : sequence.Problems)
        details << DetailLine(problem.Path, problem.Message, problem.Reason);
    for (const std::string& note : sequence.Notes)
        details << Plain(note);
    if (sequence.Entries.empty()) {
        // Nothing to step through is a failed open: the product shown stays.
        FMaximiseAfterLoad = false;
        const std::vector<std::string>& paths = build->Paths();
        // OpenPaths sends a single path here only when it is a folder, so the number of paths is
        // enough to choose the wording.
        const bool folder = paths.size() == 1;
        const QString text = folder ? "\"" + Plain(paths.front()) + "\" is a folder without a dated product to show"
                                    : QString("None of the %1 files given is a dated product to show").arg(paths.size());
        ExceptionReport::Show(text, details.isEmpty() ? QString("It holds no product file.") : details.first());
        return;
    }
    if (build->Paths().size() == 1)
        FLastFolder = Plain(build->Paths().front());
    BeginSequence(std::move(sequence), std::move(details));
}

// Hands the sequence to the session and then sets up the bar and the keys, which read their counts
// from there. Asking for the first place comes last; if that product fails, SequenceLoadFinished
// moves on to the next.
void TFormQuorin::BeginSequence(TProductSequence sequence, QStringList details)
{
    FSession.BeginSequence(std::move(sequence));
    FSequenceDetails = std::move(details);
    const int count = int(FSession.Sequence().Entries.size());
    TimeBarDisplay->SetCount(count);
    // A single product leaves nothing to step through, so the bar stays hidden.
    TimeBarHolder->setVisible(count >= 2);
    UpdateSequenceActions();
    ShowSequenceAt(0);
}

// The session's sequence ended (back to a single file, or to nothing): what
// was held for it goes.
void TFormQuorin::SequenceCleared()
{
    SetPlaying(false);
    for (THeldProduct& held : FHeld)
        if (held.Load) {
            // Clearing FHeld would destroy reads that may still be running. They are cancelled and
            // moved to FRetiredAhead first, and ReadAheadFinished frees each one when its end
            // arrives.
            held.Load->Cancel();
            FRetiredAhead.emplace_back(held.Id, std::move(held.Load));
        }
    FHeld.clear();
    FFailures.clear();
    FSequenceDetails.clear();
    TimeBarHolder->hide();
    LabelSequence->hide();
    UpdateSequenceActions();
}

void TFormQuorin::StepSequence(int delta)
{
    if (FSession.Sequence().Entries.empty())
        return;
    // Steps stop at the ends. On the first product a step back gives -1, clamped to 0, which
    // ShowSequenceAt ignores as the place it already has. With no place yet (-1), a step forward
    // gives 0.
    ShowSequenceAt(std::clamp(FSession.Place() + delta, 0, int(FSession.Sequence().Entries.size()) - 1));
}

// Moves the window to a place. Place is what is asked for and ShownPlace is what the view
// displays; they differ until the product arrives. The cases are tried from cheapest to dearest:
// failed before, already shown, held in memory, being read ahead, and last a read of its own.
void TFormQuorin::ShowSequenceAt(int index)
{
    const int count = int(FSession.Sequence().Entries.size());
    if (!FSession.SequenceOpen() || index < 0 || index >= count || index == FSession.Place())
        return;
    // The place is set before far products are dropped, because DropFarProducts measures its
    // distances from it.
    FSession.SetPlace(index);
    DropFarProducts();
    UpdateTimeBar();
    // A read for a place the window has left is of no more use.
    if (FLoad && FLoadPlace >= 0 && FLoadPlace != index) {
        // The preview and the partial model belong to the read being left, so they end with it.
        // The load itself is retired under its id, as it may still be running.
        FLoad->Cancel();
        ImageDisplay->EndPreview();
        EndPartialModel();
        FRetired.emplace_back(FLoadId, std::move(FLoad));
        ShowBusy(false);
    }
    const std::string& path = FSession.Sequence().Entries[std::size_t(index)].Path;
    const QString name = QFileInfo(Plain(path)).fileName();
    // A product that failed is not read again. The view keeps the picture it had, while the title
    // and the time bar tell of the failure.
    if (PlaceFailed(index)) {
        setWindowTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " + name + " (failed)");
        StartReadAhead();
        return;
    }
    // Reached on stepping back to the displayed product while another was awaited: the picture is
    // still there, and only the title has to be put right.
    if (index == FSession.ShownPlace()) {
        setWindowTitle(QString::fromStdString(FSession.Document().Caption()));
        StartReadAhead();
        return;
    }
    const auto held = std::find_if(FHeld.begin(), FHeld.end(), [index](const THeldProduct& h) { return h.Place == index; });
    if (held != FHeld.end() && held->Product) {
        // A share of its own keeps the product alive during the install, whatever happens to the
        // entry in FHeld.
        const std::shared_ptr<TLoadedProduct> product = held->Product;
        InstallSequenceProduct(index, *product);
        StartReadAhead();
        return;
    }
    if (held != FHeld.end()) {
        // Being read ahead already: it is shown when it comes.
        setWindowTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " + name + " (loading)");
        LabelLoading->setText(LabelLoading->fontMetrics().elidedText("Loading " + name, Qt::ElideMiddle, 240));
        ShowBusy(true);
        return;
    }
    // A read already under way for this very place is left to finish rather than started twice.
    if (!(FLoad && FLoadPlace == index))
        StartLoad(Plain(path), index);
}

// Takes the end of a read the window started for itself, as ReadAheadFinished does for the
// neighbours. The place may have moved on meanwhile, so each branch compares `index` with the
// current place before touching the view.
void TFormQuorin::SequenceLoadFinished(TBackgroundLoad& load, int index)
{
    TBackgroundLoad::TResult& result = load.Result();
    if (result.Cancelled) {
        // A read cancelled by a step finds the window at another place and needs nothing more. If
        // the place is still this one, the read itself was stopped, and the bar has to go back.
        if (index == FSession.Place())
            ReturnToShownPlace();
        return;
    }
    if (const auto failure = FailureOf(result)) {
        MarkFailed(index, failure->first, failure->second);
        // A sequence opens on its first product that can be shown.
        if (FSession.ShownPlace() < 0 && index == FSession.Place() && index + 1 < int(FSession.Sequence().Entries.size())) {
            // With nothing shown yet, a failure at 0 tries 1, then 2, and so on until one can be
            // shown or the last has failed. Once a product has been shown, a failure stays where
            // it is.
            ShowSequenceAt(index + 1);
            return;
        }
    } else {
        // Held with its neighbours, for the steps back to it.
        std::erase_if(FHeld, [index](const THeldProduct& h) { return h.Place == index && !h.Load; });
        // An entry with a product and no load is one that is ready. Its id of 0 is never looked
        // at, since ReadAheadFinished matches only entries that still have a load.
        FHeld.push_back({index, std::shared_ptr<TLoadedProduct>(std::move(result.Product)), nullptr, 0});
        for (const auto& [text, reason] : result.Notices)
            MarkFailed(-1, text, reason);
        ShowNotes(result.Notes);
        if (index == FSession.Place())
            InstallSequenceProduct(index, *FHeld.back().Product);
    }
    StartReadAhead();
}

void TFormQuorin::InstallSequenceProduct(int index, const TLoadedProduct& held)
{
    const std::unique_ptr<TLoadedProduct> copy = CopyForShowing(held);
    // What is told while showing is recorded with -1: it joins the details without marking the
    // place as failed.
    TStatusFeedback feedback([this](const std::string& text, const std::string& reason) { MarkFailed(-1, text, reason); });
    FSession.ShowPlace(index, *copy, feedback);
    ShowBusy(Loading());
    UpdateTimeBar();
    // The wish is cleared as it is read, so only the first product shown after it was made
    // maximises the window.
    if (std::exchange(FMaximiseAfterLoad, false))
        showMaximized();
}

// `index` -1: a problem of no one place (a notice told while reading).
void TFormQuorin::MarkFailed(int index, const std::string& text, const std::string& reason)
{
    std::string path;
    if (index >= 0 && index < int(FSession.Sequence().Entries.size())) {
        // Kept by place, so PlaceFailed and the time bar can find it; a second failure of the same
        // place replaces the first. The details below only grow, one line a call.
        FFailures[index] = {text, reason};
        path = FSession.Sequence().Entries[std::size_t(index)].Path;
    }
    const QString line = path.empty() ? Plain(text) + (reason.empty() ? QString() : " (" + Plain(reason) + ")")
                                      : DetailLine(path, text, reason);
    FSequenceDetails << line;
    UpdateTimeBar();
    // Both tests are needed: before the first product is shown the current place is itself -1, and
    // a notice given with -1 would otherwise pass for a failure of it.
    if (index == FSession.Place() && index >= 0) {
        ShowBusy(Loading());
        setWindowTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " +
                       QFileInfo(Plain(path)).fileName() + " (failed)");
    }
}

// A read the person stopped: the time bar goes back to the product shown.
void TFormQuorin::ReturnToShownPlace()
{
    // Before the first product is shown there is no place to go back to:
    // -1, from which a step goes to the first.
    FSession.SetPlace(FSession.ShownPlace());
    UpdateTimeBar();
    setWindowTitle(QString::fromStdString(FSession.Document().Caption()));
    ShowBusy(Loading());
}

// True from the step to a place until its product is shown or has failed. A sequence without a
// place yet (-1) waits for nothing.
bool TFormQuorin::WaitingForPlace() const
{
    return FSession.SequenceOpen() && FSession.Place() >= 0 && FSession.Place() != FSession.ShownPlace() && !PlaceFailed(FSession.Place());
}

// The places that are in memory or on their way there, in rising order. The set also merges a
// place found both in FHeld and in the window's own load.
std::vector<int> TFormQuorin::HeldPlaces() const
{
    std::set<int> places;
    for (const THeldProduct& held : FHeld)
        places.insert(held.Place);
    if (FLoad && FLoadPlace >= 0)
        places.insert(FLoadPlace);
    return {places.begin(), places.end()};
}

bool TFormQuorin::ReadingAhead() const
{
    return std::any_of(FHeld.begin(), FHeld.end(), [](const THeldProduct& h) { return h.Load != nullptr; });
}

std::vector<int> TFormQuorin::FailedPlaces() const
{
    std::vector<int> places;
    for (const auto& [place, failure] : FFailures)
        places.push_back(place);
    return places;
}

// Memory holds the window's place and its two neighbours at most.
void TFormQuorin::DropFarProducts()
{
    const int at = FSession.Place();
    // At place 5 the entries for 4, 5 and 6 stay and the one for 3 goes.
    std::erase_if(FHeld, [this, at](THeldProduct& held) {
        if (std::abs(held.Place - at) <= 1)
            return false;
        if (held.Load) {
            // A cancelled read outlives its entry in FRetiredAhead. When its end is announced,
            // ReadAheadFinished finds no entry with that id and frees it there.
            held.Load->Cancel();
            FRetiredAhead.emplace_back(held.Id, std::move(held.Load));
        }
        return true;
    });
}

// One neighbour at a time, the next before the previous, and only once the
// window's own product is shown: the read the person waits for goes first.
void TFormQuorin::StartReadAhead()
{
    if (FLoad || FSession.ShownPlace() < 0)
        return;
    if (ReadingAhead())
        return;
    const int count = int(FSession.Sequence().Entries.size());
    // One call starts one read at most; ReadAheadFinished calls again, and that is how the other
    // neighbour gets its turn. At place 0 of 3, place 1 is read, and the next call finds 1 held
    // and -1 out of range, so it starts nothing.
    for (const int place : {FSession.Place() + 1, FSession.Place() - 1}) {
        if (place < 0 || place >= count || PlaceFailed(place) || place == FSession.ShownPlace())
            continue;
        if (std::any_of(FHeld.begin(), FHeld.end(), [place](const THeldProduct& h) { return h.Place == place; }))
            continue;
        const unsigned id = ++FReadAheadId;
        TBackgroundLoad::TEvents events;
        // The call is queued, so even a read that ends at once is handled after its entry has been
        // added to FHeld below. A direct call could look for the id before it was there.
        events.Finished = [this, id] {
            QMetaObject::invokeMethod(this, [this, id] { ReadAheadFinished(id); }, Qt::QueuedConnection);
        };
        const TSequenceEntry& entry = FSession.Sequence().Entries[std::size_t(place)];
        FHeld.push_back({place, nullptr,
                         std::make_unique<TBackgroundLoad>(entry.Path, TReadOptions(entry.Variable), std::move(events),
                                                           FSession.SharedScaleAdjust()),
                         id});
        return;
    }
}

void TFormQuorin::ReadAheadFinished(unsigned id)
{
    // An id without an entry belongs to a read that was dropped by a step or by the end of the
    // sequence; all that is left to do is free it.
    const auto held = std::find_if(FHeld.begin(), FHeld.end(), [id](const THeldProduct& h) { return h.Load && h.Id == id; });
    if (held == FHeld.end()) {
        std::erase_if(FRetiredAhead, [id](const auto& retired) { return retired.first == id; });
        return;
    }
    // The place and the load are taken out before the entry may be erased, since erasing makes
    // `held` unusable. `result` lives in the load, which therefore has to last to the end of the
    // method.
    const int place = held->Place;
    const std::unique_ptr<TBackgroundLoad> load = std::move(held->Load);
    TBackgroundLoad::TResult& result = load->Result();
    // Being cancelled is kept apart from failing, so that place is not marked and can be read
    // again later.
    const auto failure = result.Cancelled ? std::nullopt : FailureOf(result);
    if (result.Cancelled || failure) {
        // The entry goes in both cases: left behind without a load or a product, it would make
        // ShowSequenceAt wait for a read that never ends.
        FHeld.erase(held);
        if (failure)
            MarkFailed(place, failure->first, failure->second);
        else if (place == FSession.Place() && FSession.ShownPlace() != place)
            ReturnToShownPlace();
    } else {
        held->Product = std::shared_ptr<TLoadedProduct>(std::move(result.Product));
        for (const auto& [text, reason] : result.Notices)
            MarkFailed(-1, text, reason);
        ShowNotes(result.Notes);
        // The window stepped onto it while it was read.
        if (place == FSession.Place() && FSession.ShownPlace() != place) {
            const std::shared_ptr<TLoadedProduct> product = held->Product;
            InstallSequenceProduct(place, *product);
        }
    }
    // Keeps the chain going: with this read over, the other neighbour can start.
    StartReadAhead();
}

void TFormQuorin::SetPlaying(bool playing)
{
    // A request to play fewer than two products is turned into a pause, which also stops a timer
    // that is running.
    if (playing && (FSession.Sequence().Entries.size() < 2 || !FSession.SequenceOpen()))
        playing = false;
    // No change, no restart: starting the timer again would put off the next step by a full
    // interval.
    if (playing == Playing())
        return;
    if (playing)
        FPlayTimer.start(1000 / TimeBarDisplay->Rate());
    else
        FPlayTimer.stop();
    TimeBarDisplay->SetPlaying(playing);
}

// Play goes on past products that failed, and from the last back to the
// first; it waits for a product still being read.
void TFormQuorin::PlayTick()
{
    // The tick is let pass while the product asked for is still being read, so a slow read holds
    // play back instead of being cancelled by the next step. A failed place does not hold it.
    if (FSession.Place() != FSession.ShownPlace() && !PlaceFailed(FSession.Place()))
        return;
    const int count = int(FSession.Sequence().Entries.size());
    for (int step = 1; step < count; ++step) {
        // The remainder carries play round the end. With 5 products at place 3 and 4 failed, step
        // 1 gives 4, which is passed over, and step 2 gives 5 % 5 = 0.
        const int place = (FSession.Place() + step) % count;
        if (!PlaceFailed(place)) {
            ShowSequenceAt(place);
            return;
        }
    }
    // Reached when every other place has failed, or there is no other: play has nowhere to go.
    SetPlaying(false);
}

void TFormQuorin::UpdateTimeBar()
{
    const int count = int(FSession.Sequence().Entries.size());
    std::set<int> failed;
    for (const auto& [place, failure] : FFailures)
        failed.insert(place);
    TimeBarDisplay->SetFailed(failed);
    // Place is -1 until there is one to mark, and no entry's date can be shown for it.
    if (FSession.Place() >= 0 && FSession.Place() < count) {
        const TSequenceEntry& entry = FSession.Sequence().Entries[std::size_t(FSession.Place())];
        TimeBarDisplay->SetPlace(FSession.Place(), Plain(DateStampText(entry.Time)), PlaceFailed(FSession.Place()));
    }
    if (!FSession.SequenceOpen()) {
        LabelSequence->hide();
        return;
    }
    QString text = count == 1 ? QString("1 product") : QString("%1 products").arg(count);
    if (PlaceFailed(FSession.Place())) {
        // `at` throws for a place without an entry, so this relies on PlaceFailed being true only
        // for places in FFailures. The failure's own line takes the place of the count.
        const auto& [message, reason] = FFailures.at(FSession.Place());
        text = DetailLine(FSession.Sequence().Entries[std::size_t(FSession.Place())].Path, message, reason);
    } else if (!FSequenceDetails.isEmpty()) {
        // Gives for instance "12 products, 3 passed over or failed". The number is that of all
        // detail lines, so notes and notices count in it too.
        text += QString(", %1 passed over or failed").arg(FSequenceDetails.size());
    }
    // A long message would push the rest of the status bar aside: the
    // tooltip holds it whole.
    LabelSequence->setText(LabelSequence->fontMetrics().elidedText(text, Qt::ElideRight, SequenceTextWidth));
    // The empty style sheet takes the red away again once the window is on a place that has not
    // failed.
    LabelSequence->setStyleSheet(PlaceFailed(FSession.Place()) ? "color: rgb(210, 30, 30)" : QString());
    LabelSequence->setToolTip(FSequenceDetails.mid(0, DetailsInTooltip).join('\n'));
    LabelSequence->show();
}

void TFormQuorin::UpdateSequenceActions()
{
    // A sequence of one product is open but has no step to make, so its keys stay off. The method
    // has to run after each change in the number of entries, as BeginSequence and SequenceCleared
    // see to.
    const bool several = FSession.SequenceOpen() && FSession.Sequence().Entries.size() >= 2;
    for (QAction* action : {ActionStepBack, ActionStepForward, ActionFirst, ActionLast, ActionPlay})
        action->setEnabled(several);
}

} // namespace quorin
