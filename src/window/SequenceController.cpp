// SPDX-License-Identifier: GPL-3.0-or-later
#include "SequenceController.h"

#include "BackgroundLoad.h"
#include "BackgroundSequence.h"
#include "DateStamp.h"
#include "ExceptionReport.h"
#include "Session.h"
#include "TimeBar.h"
#include "WindowServices.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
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
constexpr int DetailsInTooltip = 30;
constexpr int SequenceTextWidth = 360;
// Beside the dates of the product shown, when the place stepped to failed.
constexpr const char* FailedMark = "(shown; this place failed)";

QString QText(const std::string& text) { return QString::fromStdString(text); }

// One line of the details: the file's name, its message and reason.
QString DetailLine(const std::string& path, const std::string& text, const std::string& reason)
{
    QString line = QFileInfo(QText(path)).fileName() + ": " + QText(text);
    if (!reason.empty())
        line += " (" + QText(reason) + ")";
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
    copy->Colours = std::make_unique<TModelColours>(held.Read.Model.get());
    const TBitmap& from = *held.Raster;
    TBitmap& to = *copy->Raster;
    to.SetPixelFormat(from.PixelFormat());
    to.SetSizeForPainting(from.Width(), from.Height());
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

TSequenceController::TSequenceController(TWindowServices& window, TSequenceLoads& loads) : FWindow(window), FLoads(loads)
{
    CreateActions();
    QObject::connect(&FPlayTimer, &QTimer::timeout, window.Window(), [this] { PlayTick(); });
    // The keys follow the sequence open; what was held for a sequence goes
    // with it.
    window.Session().Listen({.Cleared = [this] { Cleared(); }, .Begun = [this] { UpdateActions(); }});
}

// Their threads end before the window they report to.
TSequenceController::~TSequenceController()
{
    FHeld.clear();
    FRetiredAhead.clear();
    FBuild.reset();
    FRetiredBuilds.clear();
}

void TSequenceController::CreateActions()
{
    QMainWindow* frame = FWindow.Window();
    FOpenFolder = new QAction("Open &Folder...", frame);
    FOpenFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QObject::connect(FOpenFolder, &QAction::triggered, frame, [this] { OpenFolder(); });

    // The window's own keys: they step wherever the focus is, the view's
    // included, which would otherwise scroll with them.
    const auto add = [frame](const char* title, QKeySequence key, std::function<void()> work) {
        auto* action = new QAction(title, frame);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false);
        QObject::connect(action, &QAction::triggered, frame, [work = std::move(work)] { work(); });
        frame->addAction(action);
        return action;
    };
    FStepBack = add("Previous Product", QKeySequence(Qt::Key_PageUp), [this] { Step(-1); });
    FStepForward = add("Next Product", QKeySequence(Qt::Key_PageDown), [this] { Step(1); });
    FFirst = add("First Product", QKeySequence(Qt::Key_Home), [this] { ShowAt(0); });
    FLast = add("Last Product", QKeySequence(Qt::Key_End),
                [this] { ShowAt(int(FWindow.Session().Sequence().Entries.size()) - 1); });
    FPlay = add("Play or Pause", QKeySequence(Qt::Key_Space), [this] { SetPlaying(!Playing()); });
}

void TSequenceController::CreateDisplay()
{
    FBar = new TimeBar;
    FBarHolder = new QToolBar("Time");
    FBarHolder->setMovable(false);
    FBarHolder->setFloatable(false);
    FBarHolder->toggleViewAction()->setEnabled(false);
    FBarHolder->addWidget(FBar);
    FWindow.Window()->addToolBar(Qt::BottomToolBarArea, FBarHolder);
    FBarHolder->hide();
    FBar->SetRate(QSettings().value(RateKey, TimeBar::DefaultRate).toInt());
    FBar->OnSeek = [this](int index) { ShowAt(index); };
    FBar->OnPlayPause = [this] { SetPlaying(!Playing()); };
    FBar->OnRate = [this](int rate) {
        QSettings().setValue(RateKey, rate);
        if (Playing())
            FPlayTimer.setInterval(1000 / rate);
    };
    FLabel = new QLabel;
    FWindow.Window()->statusBar()->addPermanentWidget(FLabel);
    FLabel->hide();
}

void TSequenceController::OpenFolder()
{
    const QString folder = AskFolder ? AskFolder(FWindow.LastFolder()) : QString();
    if (folder.isEmpty())
        return;
    Open({folder});
}

void TSequenceController::Open(const QStringList& paths)
{
    if (FBuild) {
        FBuild->Cancel();
        FRetiredBuilds.emplace_back(FBuildId, std::move(FBuild));
    }
    std::vector<std::string> list;
    for (const QString& path : paths)
        list.push_back(path.toStdString());
    const QString name = paths.size() == 1 ? QFileInfo(paths.first()).fileName() : QString("%1 files").arg(paths.size());
    FLoads.ShowLoadingText("Reading " + name, paths.join('\n'));
    const unsigned id = ++FBuildId;
    FBuild = std::make_unique<TBackgroundSequence>(std::move(list), TSequenceOptions{}, [this, id] {
        QMetaObject::invokeMethod(FWindow.Window(), [this, id] { Built(id); }, Qt::QueuedConnection);
    });
    FLoads.ShowBusy(true);
}

void TSequenceController::LeaveForFile()
{
    if (FBuild) {
        FBuild->Cancel();
        FRetiredBuilds.emplace_back(FBuildId, std::move(FBuild));
    }
    SetPlaying(false);
    // The time bar stays at the product shown, should the file fail.
    if (WaitingForPlace())
        ReturnToShownPlace();
}

bool TSequenceController::Busy() const { return FBuild != nullptr || WaitingForPlace(); }

void TSequenceController::Cancel()
{
    if (FBuild)
        FBuild->Cancel();
    // The product waited for is being read ahead.
    for (THeldProduct& held : FHeld)
        if (held.Place == FWindow.Session().Place() && held.Load && WaitingForPlace())
            held.Load->Cancel();
}

void TSequenceController::AddDetails(const QStringList& lines, const QString& text)
{
    FDetails << lines;
    if (!text.isEmpty())
        FLabel->setText(text);
}

void TSequenceController::SetTitle(const QString& title) { FWindow.Window()->setWindowTitle(title); }

void TSequenceController::Built(unsigned id)
{
    if (id != FBuildId || !FBuild) {
        std::erase_if(FRetiredBuilds, [id](const auto& retired) { return retired.first == id; });
        return;
    }
    const std::unique_ptr<TBackgroundSequence> build = std::move(FBuild);
    TBackgroundSequence::TResult& result = build->Result();
    FLoads.ShowBusy(FLoads.Loading());
    if (result.Cancelled) {
        FLoads.TakeMaximise();
        return;
    }
    if (result.Error) {
        FLoads.TakeMaximise();
        ExceptionReport::Report(result.Error);
        return;
    }
    TProductSequence& sequence = result.Sequence;
    QStringList details;
    for (const TSequenceProblem& problem : sequence.Problems)
        details << DetailLine(problem.Path, problem.Message, problem.Reason);
    for (const std::string& note : sequence.Notes)
        details << QText(note);
    if (sequence.Entries.empty()) {
        // Nothing to step through is a failed open: the product shown stays.
        FLoads.TakeMaximise();
        const std::vector<std::string>& paths = build->Paths();
        const bool folder = paths.size() == 1;
        const QString text = folder ? "\"" + QText(paths.front()) + "\" is a folder without a dated product to show"
                                    : QString("None of the %1 files given is a dated product to show").arg(paths.size());
        ExceptionReport::Show(text, details.isEmpty() ? QString("It holds no product file.") : details.first());
        return;
    }
    if (build->Paths().size() == 1)
        FLoads.SetLastFolder(QText(build->Paths().front()));
    Begin(std::move(sequence), std::move(details));
}

void TSequenceController::Begin(TProductSequence sequence, QStringList details)
{
    FWindow.Session().BeginSequence(std::move(sequence));
    FDetails = std::move(details);
    const int count = int(FWindow.Session().Sequence().Entries.size());
    FBar->SetCount(count);
    FBarHolder->setVisible(count >= 2);
    ShowAt(0);
}

// The session's sequence ended (back to a single file, or to nothing): what
// was held for it goes.
void TSequenceController::Cleared()
{
    SetPlaying(false);
    for (THeldProduct& held : FHeld)
        if (held.Load) {
            held.Load->Cancel();
            FRetiredAhead.emplace_back(held.Id, std::move(held.Load));
        }
    FHeld.clear();
    FFailures.clear();
    FDetails.clear();
    FBarHolder->hide();
    FLabel->hide();
    UpdateActions();
}

void TSequenceController::Step(int delta)
{
    if (FWindow.Session().Sequence().Entries.empty())
        return;
    ShowAt(std::clamp(FWindow.Session().Place() + delta, 0, int(FWindow.Session().Sequence().Entries.size()) - 1));
}

void TSequenceController::ShowAt(int index)
{
    const int count = int(FWindow.Session().Sequence().Entries.size());
    if (!FWindow.Session().SequenceOpen() || index < 0 || index >= count || index == FWindow.Session().Place())
        return;
    FWindow.Session().SetPlace(index);
    DropFarProducts();
    UpdateBar();
    // A read for a place the window has left is of no more use.
    if (FLoads.PlaceReading() >= 0 && FLoads.PlaceReading() != index)
        FLoads.DropPlaceRead();
    const std::string& path = FWindow.Session().Sequence().Entries[std::size_t(index)].Path;
    const QString name = QFileInfo(QText(path)).fileName();
    if (PlaceFailed(index)) {
        SetTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " + name + " (failed)");
        StartReadAhead();
        return;
    }
    if (index == FWindow.Session().ShownPlace()) {
        SetTitle(QString::fromStdString(FWindow.Session().Document().Caption()));
        StartReadAhead();
        return;
    }
    const auto held = std::find_if(FHeld.begin(), FHeld.end(), [index](const THeldProduct& h) { return h.Place == index; });
    if (held != FHeld.end() && held->Product) {
        const std::shared_ptr<TLoadedProduct> product = held->Product;
        Install(index, *product);
        StartReadAhead();
        return;
    }
    if (held != FHeld.end()) {
        // Being read ahead already: it is shown when it comes.
        SetTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " + name + " (loading)");
        FLoads.ShowLoadingText("Loading " + name, QText(path));
        FLoads.ShowBusy(true);
        return;
    }
    if (FLoads.PlaceReading() != index)
        FLoads.StartPlaceLoad(QText(path), index);
}

void TSequenceController::PlaceLoadFinished(TBackgroundLoad& load, int index)
{
    TBackgroundLoad::TResult& result = load.Result();
    if (result.Cancelled) {
        if (index == FWindow.Session().Place())
            ReturnToShownPlace();
        return;
    }
    if (const auto failure = FailureOf(result)) {
        MarkFailed(index, failure->first, failure->second);
        // A sequence opens on its first product that can be shown.
        if (FWindow.Session().ShownPlace() < 0 && index == FWindow.Session().Place() && index + 1 < int(FWindow.Session().Sequence().Entries.size())) {
            ShowAt(index + 1);
            return;
        }
    } else {
        // Held with its neighbours, for the steps back to it.
        std::erase_if(FHeld, [index](const THeldProduct& h) { return h.Place == index && !h.Load; });
        FHeld.push_back({index, std::shared_ptr<TLoadedProduct>(std::move(result.Product)), nullptr, 0});
        for (const auto& [text, reason] : result.Notices)
            MarkFailed(-1, text, reason);
        FLoads.ShowNotes(result.Notes);
        if (index == FWindow.Session().Place())
            Install(index, *FHeld.back().Product);
    }
    StartReadAhead();
}

void TSequenceController::Install(int index, const TLoadedProduct& held)
{
    const std::unique_ptr<TLoadedProduct> copy = CopyForShowing(held);
    TStatusFeedback feedback([this](const std::string& text, const std::string& reason) { MarkFailed(-1, text, reason); });
    FWindow.Session().ShowPlace(index, *copy, feedback);
    FLoads.ShowBusy(FLoads.Loading());
    UpdateBar();
    if (FLoads.TakeMaximise())
        FWindow.Window()->showMaximized();
}

// `index` -1: a problem of no one place (a notice told while reading).
void TSequenceController::MarkFailed(int index, const std::string& text, const std::string& reason)
{
    std::string path;
    if (index >= 0 && index < int(FWindow.Session().Sequence().Entries.size())) {
        FFailures[index] = {text, reason};
        path = FWindow.Session().Sequence().Entries[std::size_t(index)].Path;
    }
    const QString line = path.empty() ? QText(text) + (reason.empty() ? QString() : " (" + QText(reason) + ")")
                                      : DetailLine(path, text, reason);
    FDetails << line;
    UpdateBar();
    if (index == FWindow.Session().Place() && index >= 0) {
        FLoads.ShowBusy(FLoads.Loading());
        SetTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " +
                       QFileInfo(QText(path)).fileName() + " (failed)");
    }
}

// A read the person stopped: the time bar goes back to the product shown.
void TSequenceController::ReturnToShownPlace()
{
    // Before the first product is shown there is no place to go back to:
    // -1, from which a step goes to the first.
    FWindow.Session().SetPlace(FWindow.Session().ShownPlace());
    UpdateBar();
    SetTitle(QString::fromStdString(FWindow.Session().Document().Caption()));
    FLoads.ShowBusy(FLoads.Loading());
}

bool TSequenceController::WaitingForPlace() const
{
    return FWindow.Session().SequenceOpen() && FWindow.Session().Place() >= 0 && FWindow.Session().Place() != FWindow.Session().ShownPlace() && !PlaceFailed(FWindow.Session().Place());
}

std::vector<int> TSequenceController::HeldPlaces() const
{
    std::set<int> places;
    for (const THeldProduct& held : FHeld)
        places.insert(held.Place);
    if (FLoads.PlaceReading() >= 0)
        places.insert(FLoads.PlaceReading());
    return {places.begin(), places.end()};
}

bool TSequenceController::ReadingAhead() const
{
    return std::any_of(FHeld.begin(), FHeld.end(), [](const THeldProduct& h) { return h.Load != nullptr; });
}

std::vector<int> TSequenceController::FailedPlaces() const
{
    std::vector<int> places;
    for (const auto& [place, failure] : FFailures)
        places.push_back(place);
    return places;
}

// Memory holds the window's place and its two neighbours at most.
void TSequenceController::DropFarProducts()
{
    const int at = FWindow.Session().Place();
    std::erase_if(FHeld, [this, at](THeldProduct& held) {
        if (std::abs(held.Place - at) <= 1)
            return false;
        if (held.Load) {
            held.Load->Cancel();
            FRetiredAhead.emplace_back(held.Id, std::move(held.Load));
        }
        return true;
    });
}

// One neighbour at a time, the next before the previous, and only once the
// window's own product is shown: the read the person waits for goes first.
void TSequenceController::StartReadAhead()
{
    if (FLoads.Reading() || FWindow.Session().ShownPlace() < 0)
        return;
    if (ReadingAhead())
        return;
    const int count = int(FWindow.Session().Sequence().Entries.size());
    for (const int place : {FWindow.Session().Place() + 1, FWindow.Session().Place() - 1}) {
        if (place < 0 || place >= count || PlaceFailed(place) || place == FWindow.Session().ShownPlace())
            continue;
        if (std::any_of(FHeld.begin(), FHeld.end(), [place](const THeldProduct& h) { return h.Place == place; }))
            continue;
        const unsigned id = ++FReadAheadId;
        TBackgroundLoad::TEvents events;
        events.Finished = [this, id] {
            QMetaObject::invokeMethod(FWindow.Window(), [this, id] { ReadAheadFinished(id); }, Qt::QueuedConnection);
        };
        const TSequenceEntry& entry = FWindow.Session().Sequence().Entries[std::size_t(place)];
        FHeld.push_back({place, nullptr,
                         std::make_unique<TBackgroundLoad>(entry.Path, TReadOptions(entry.Variable), std::move(events),
                                                           FWindow.Session().SharedScaleAdjust()),
                         id});
        return;
    }
}

void TSequenceController::ReadAheadFinished(unsigned id)
{
    const auto held = std::find_if(FHeld.begin(), FHeld.end(), [id](const THeldProduct& h) { return h.Load && h.Id == id; });
    if (held == FHeld.end()) {
        std::erase_if(FRetiredAhead, [id](const auto& retired) { return retired.first == id; });
        return;
    }
    const int place = held->Place;
    const std::unique_ptr<TBackgroundLoad> load = std::move(held->Load);
    TBackgroundLoad::TResult& result = load->Result();
    const auto failure = result.Cancelled ? std::nullopt : FailureOf(result);
    if (result.Cancelled || failure) {
        FHeld.erase(held);
        if (failure)
            MarkFailed(place, failure->first, failure->second);
        else if (place == FWindow.Session().Place() && FWindow.Session().ShownPlace() != place)
            ReturnToShownPlace();
    } else {
        held->Product = std::shared_ptr<TLoadedProduct>(std::move(result.Product));
        for (const auto& [text, reason] : result.Notices)
            MarkFailed(-1, text, reason);
        FLoads.ShowNotes(result.Notes);
        // The window stepped onto it while it was read.
        if (place == FWindow.Session().Place() && FWindow.Session().ShownPlace() != place) {
            const std::shared_ptr<TLoadedProduct> product = held->Product;
            Install(place, *product);
        }
    }
    StartReadAhead();
}

void TSequenceController::SetPlaying(bool playing)
{
    if (playing && (FWindow.Session().Sequence().Entries.size() < 2 || !FWindow.Session().SequenceOpen()))
        playing = false;
    if (playing == Playing())
        return;
    if (playing)
        FPlayTimer.start(1000 / FBar->Rate());
    else
        FPlayTimer.stop();
    FBar->SetPlaying(playing);
}

// Play goes on past products that failed, and from the last back to the
// first; it waits for a product still being read.
void TSequenceController::PlayTick()
{
    if (FWindow.Session().Place() != FWindow.Session().ShownPlace() && !PlaceFailed(FWindow.Session().Place()))
        return;
    const int count = int(FWindow.Session().Sequence().Entries.size());
    for (int step = 1; step < count; ++step) {
        const int place = (FWindow.Session().Place() + step) % count;
        if (!PlaceFailed(place)) {
            ShowAt(place);
            return;
        }
    }
    SetPlaying(false);
}

void TSequenceController::UpdateBar()
{
    const int count = int(FWindow.Session().Sequence().Entries.size());
    std::set<int> failed;
    for (const auto& [place, failure] : FFailures)
        failed.insert(place);
    FBar->SetFailed(failed);
    if (FWindow.Session().Place() >= 0 && FWindow.Session().Place() < count)
        FBar->SetPlace(FWindow.Session().Place(), BarDates(), PlaceFailed(FWindow.Session().Place()));
    if (!FWindow.Session().SequenceOpen()) {
        FLabel->hide();
        return;
    }
    QString text = count == 1 ? QString("1 product") : QString("%1 products").arg(count);
    if (PlaceFailed(FWindow.Session().Place())) {
        const auto& [message, reason] = FFailures.at(FWindow.Session().Place());
        text = DetailLine(FWindow.Session().Sequence().Entries[std::size_t(FWindow.Session().Place())].Path, message, reason);
    } else if (!FDetails.isEmpty()) {
        text += QString(", %1 passed over or failed").arg(FDetails.size());
    }
    // A long message would push the rest of the status bar aside: the
    // tooltip holds it whole.
    FLabel->setText(FLabel->fontMetrics().elidedText(text, Qt::ElideRight, SequenceTextWidth));
    FLabel->setStyleSheet(PlaceFailed(FWindow.Session().Place()) ? "color: rgb(210, 30, 30)" : QString());
    FLabel->setToolTip(FDetails.mid(0, DetailsInTooltip).join('\n'));
    FLabel->show();
}

// The dates of the product the window is at; at a place that failed, the
// map still shows the product before it, whose dates the bar gives, marked,
// so that the failed product's dates never stand beside another's map.
QString TSequenceController::BarDates() const
{
    const TSession& session = FWindow.Session();
    const auto dates = [&session](int place) {
        return QText(DateStampText(session.Sequence().Entries[std::size_t(place)].Time));
    };
    if (!PlaceFailed(session.Place()))
        return dates(session.Place());
    if (session.ShownPlace() < 0 || std::size_t(session.ShownPlace()) >= session.Sequence().Entries.size())
        return QString(FailedMark);
    return dates(session.ShownPlace()) + " " + FailedMark;
}

void TSequenceController::UpdateActions()
{
    const bool several = FWindow.Session().SequenceOpen() && FWindow.Session().Sequence().Entries.size() >= 2;
    for (QAction* action : {FStepBack, FStepForward, FFirst, FLast, FPlay})
        action->setEnabled(several);
}

} // namespace quorin
