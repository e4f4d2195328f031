// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonController.h"

#include "ComparisonOverlay.h"
#include "ProductError.h"
#include "RasterView.h"
#include "RenderView.h"
#include "Session.h"
#include "WindowComparison.h"
#include "ValueText.h"
#include "WindowServices.h"

#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>

#include <cstdio>

namespace quorin {

TComparisonController::TComparisonController(TWindowServices& window)
    : FWindow(window), FProgress(window.Window())
{
    QMainWindow* frame = window.Window();
    FCompare = new QAction("&Compare With...", frame);
    QObject::connect(FCompare, &QAction::triggered, frame, [this] {
        // With no AskFile set, the action behaves like a cancelled file dialog.
        const QString other = AskFile ? AskFile(FWindow.LastFolder()) : QString();
        if (!other.isEmpty())
            CompareWith(other);
    });
    FEnd = new QAction("En&d Comparison", frame);
    QObject::connect(FEnd, &QAction::triggered, frame, [this] { End(); });
    FSwipe = new QAction("S&wipe or Change", frame);
    FSwipe->setShortcut(QKeySequence(Qt::Key_S));
    QObject::connect(FSwipe, &QAction::triggered, frame, [this] { SwitchView(); });

    // A comparison was with the product before: it ends before another
    // takes its place.
    window.Session().Listen({.Leaving = [this] { End(); },
                             .Shown = [this] { UpdateActions(); },
                             .LinesChanged = [this] { RedrawLines(); }});
    // Only the actions are touched here, so this works before CreateDisplay() has made the overlay
    // and the dock.
    UpdateActions();
}

// Defined here because the header only declares TWindowComparison, and the unique_ptr needs the
// complete type to delete it.
TComparisonController::~TComparisonController() = default;

// Must run before a comparison can finish: Finished() uses the overlay, the dock and the figures
// without testing them for null.
void TComparisonController::CreateDisplay()
{
    QMainWindow* frame = FWindow.Window();
    FOverlay = new ComparisonOverlay(FWindow.MapArea()->viewport(), FWindow.Map());
    // Renders the other product or the change for a reprojected map. It looks FComparison up at
    // each call, so it follows a replaced comparison without being set again.
    FOverlay->RenderProjected = [this](const QRect& part, TBitmap& picture, ComparisonOverlay::TMode mode) {
        if (!FComparison)
            return;
        const TLoadedProduct& shown = mode == ComparisonOverlay::TMode::Change ? *FComparison->Change
                                                                                 : *FComparison->Other;
        TMapping mapping = FWindow.PartMapping(part);
        // The model and colours are those of the side asked for, but the overlays are the
        // document's, so the lines match the map beneath.
        RenderViewPart(shown.Read.Model.get(), *shown.Colours, mapping, FWindow.Session().Document().Overlays(),
                       picture);
    };
    FPanel = new QDockWidget("Comparison", frame);
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing it
    // loses the saved place.
    FPanel->setObjectName("ComparisonPanel");
    FFigures = new QPlainTextEdit(FPanel);
    FFigures->setReadOnly(true);
    FPanel->setWidget(FFigures);
    frame->addDockWidget(Qt::RightDockWidgetArea, FPanel);
    FPanel->hide();
}

// Starts the work and returns at once; the result arrives later through Finished(). A comparison
// already on view stays there until the new one succeeds.
bool TComparisonController::CompareWith(const QString& other)
{
    const TProductDocument& document = FWindow.Session().Document();
    if (!document.Model() || FWindow.Busy())
        return false;
    TReadOptions read;
    // The same variable on both sides: a netCDF product of several is read
    // for the one shown.
    read.Variable = document.Model()->Variable;
    FOtherFile = other;
    // A shared box for the result: the work fills it and Finished() empties it. Both closures hold
    // it, so it lives as long as either needs it.
    const auto result = std::make_shared<std::unique_ptr<TWindowComparison>>();
    TJob::TEvents events;
    // Widgets may be touched only on the window's thread, so the handler merely queues a call
    // there. It passes the job's id, not the job, which may have been replaced by the time the
    // call runs.
    events.Finished = [this, result](const TJob& job) {
        QMetaObject::invokeMethod(
            FWindow.Window(), [this, id = job.Id(), result] { Finished(id, *result); }, Qt::QueuedConnection);
    };
    // A comparison still running is asked to stop and left to end on its own.
    FJobs.Replace(std::make_unique<TJob>(
        [product = document.Model(), other = other.toStdString(), read, result](TJob& job) {
            *result = PrepareComparison(product, other, read, job);
        },
        std::move(events), FWindow.JobThreads()));
    FProgress.Start({.Title = "Compare With",
                     .Text = "Comparing with " + QFileInfo(other).fileName() + "...",
                     .MinimumDurationMs = 300},
                    [this] {
                        // Both callbacks look the job up each time they run, since the slot may
                        // have been emptied or given another job since the dialog started.
                        if (TJob* job = FJobs.Current())
                            job->Cancel();
                    },
                    [this] {
                        const TJob* job = FJobs.Current();
                        return job ? job->Percent() : 0;
                    });
    return true;
}

// Runs on the window's thread once a job has ended. It takes the job from the slot, reports a
// failure or shows the comparison.
void TComparisonController::Finished(std::uint64_t id, std::unique_ptr<TWindowComparison>& result)
{
    const std::unique_ptr<TJob> job = FJobs.Take(id);
    if (!job)
        return; // a comparison replaced or ended since: what it brings is stale
    // Only after the id has matched, or a stale job would close the progress dialog of the one
    // that replaced it.
    FProgress.End();
    try {
        // Raises here what the job failed with. A cancel ends silently and other errors become a
        // message; both leave FComparison as it was.
        job->Rethrow();
    } catch (const ELoadCancelled&) {
        return;
    } catch (const std::exception& error) {
        FWindow.Message(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
        return;
    }
    if (!result)
        return;
    // This frees the comparison shown before, while the overlay still points at its rasters. No
    // event loop may run until ShowComparison() below has given it the new ones.
    FComparison = std::move(result);
    // The job painted the cells; the lines go over them here, where the
    // document's lists are safe to read.
    DrawComparisonLines(*FComparison, FWindow.Session().Document().NativeOverlays());
    // A and B by name wherever the comparison shows: the dock's title, and
    // the change's legend, whose title names the operation on them.
    const QString a = QFileInfo(QString::fromStdString(FWindow.Session().ShownProductPath())).fileName();
    const QString b = QFileInfo(QString::fromStdString(FComparison->OtherName)).fileName();
    FComparison->Change->Read.Model->LongName = ("A " + a + ", B " + b).toStdString();
    FPanel->setWindowTitle("Comparison: A " + a + ", B " + b);
    FFigures->setPlainText(QString::fromStdString(FComparison->Figures));
    FPanel->show();
    // The overlay gets plain pointers and FComparison stays the owner. Each new comparison opens
    // in the swipe, whatever view the last one ended in.
    FOverlay->ShowComparison(ComparisonOverlay::TMode::Swipe, FComparison->Other->Raster.get(),
                             FComparison->Change->Raster.get());
    FWindow.Window()->statusBar()->showMessage(
        "Left: A " + a + ", right: B " + b + ". S switches to the change.", 8000);
    UpdateActions();
    FWindow.MapChanged();
}

// Ends a running job and a shown comparison alike, and does nothing when there is neither, so the
// session can call it whenever a product is left.
void TComparisonController::End()
{
    if (FJobs.Current()) {
        // With the slot emptied, a finish call still in the queue finds no job of its id and is
        // dropped.
        FJobs.Stop();
        FProgress.End();
    }
    if (!FComparison)
        return;
    // Before the reset below: the overlay must let go of the rasters that FComparison owns.
    FOverlay->EndComparison();
    FPanel->hide();
    FComparison.reset();
    UpdateActions();
    FWindow.MapChanged();
}

void TComparisonController::SwitchView()
{
    if (!FComparison)
        return;
    FOverlay->SetMode(FOverlay->Mode() == ComparisonOverlay::TMode::Swipe ? ComparisonOverlay::TMode::Change
                                                                          : ComparisonOverlay::TMode::Swipe);
    FWindow.MapChanged();
}

bool TComparisonController::ShowingChange() const
{
    // FComparison is tested first, because the overlay is null until CreateDisplay().
    return FComparison && FOverlay->Mode() == ComparisonOverlay::TMode::Change;
}

// The pointer belongs to FComparison and is good only until the comparison ends or is replaced.
const TLoadedProduct* TComparisonController::ChangeShown() const
{
    return ShowingChange() ? FComparison->Change.get() : nullptr;
}

// Needs a comparison on view, as it reads FComparison untested. A side with no cell at the place
// is left out, and with neither the text is empty.
std::string TComparisonController::SidesValueText(double lat, double lon) const
{
    std::string text;
    const std::pair<const char*, const TProductModel*> sides[] = {
        {"A ", FWindow.Session().Document().Model().get()}, {"B ", FComparison->Other->Read.Model.get()}};
    for (const auto& [name, model] : sides) {
        std::int32_t row = 0, column = 0;
        if (!model || !model->CellAt(lat, lon, row, column))
            continue;
        // The comma goes only between two sides: if A has no cell there, the text starts with "B
        // ".
        text += (text.empty() ? "" : ", ") + std::string(name) + CellValueText(*model, model->ValueAt(row, column));
    }
    return text;
}

// Needs a comparison on view. Outside the change's grid the text is empty, while a missing cell
// within it says that nothing was compared.
std::string TComparisonController::ChangeValueText(double lat, double lon) const
{
    const TProductModel& change = *FComparison->Change->Read.Model;
    std::int32_t row = 0, column = 0;
    if (!change.CellAt(lat, lon, row, column))
        return {};
    const float value = change.ValueAt(row, column);
    if (change.IsMissing(value))
        return "change: not compared";
    char text[48];
    // Four significant digits: 0.123456 gives "change 0.1235". Even a long float such as
    // -1.235e+38 stays far below the 48 characters.
    std::snprintf(text, sizeof text, "change %.4g", double(value));
    return std::string(text) + " (" + change.Units + ")";
}

// The native pictures of both sides carry the lines the product shown
// carries; a reprojected view draws them with the view.
void TComparisonController::RedrawLines()
{
    // The session reports changed lines whether or not a comparison is on view.
    if (!FComparison)
        return;
    RedrawComparisonLines(*FComparison, FWindow.Session().Document().NativeOverlays());
    // Redrawn rasters alone change nothing on screen: this asks for a repaint and drops the cached
    // picture of a reprojected view.
    FOverlay->Invalidate();
}

// To be called after each change of FComparison or of the product shown, since the actions do not
// follow by themselves.
void TComparisonController::UpdateActions()
{
    FCompare->setEnabled(FWindow.Session().Document().Model() != nullptr);
    FEnd->setEnabled(FComparison != nullptr);
    FSwipe->setEnabled(FComparison != nullptr);
}

} // namespace quorin
