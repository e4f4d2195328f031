// SPDX-License-Identifier: GPL-3.0-or-later
// The window's comparison: File > Compare With... sets the product shown
// against another, read and compared on a thread of its own; the swipe and
// the change view lie over the map, and a panel gives the figures.
#include "ComparisonOverlay.h"
#include "ExceptionReport.h"
#include "Job.h"
#include "ProductError.h"
#include "QuorinForm.h"
#include "RasterView.h"
#include "RenderView.h"
#include "ViewOverlays.h"
#include "WindowComparison.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <string>

namespace quorin {

// Compares the product shown with another one and presents the outcome over the map and in a side
// panel. CompareWith starts a job that fills a shared result, and a queued call brings it to
// ComparisonFinished, which moves it into FComparison. From then on FComparison is the shared
// state: the drawing callback, the view switch, the read-out text and the actions all depend on
// it. CreateComparisonDisplay has to run before a comparison can finish, as the finish uses the
// overlay and the panel.
void TFormQuorin::CreateCompareActions()
{
    AskCompareFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, "Compare With", folder, ProductFileFilters());
    };
    MenuFileCompare = new QAction("&Compare With...", this);
    connect(MenuFileCompare, &QAction::triggered, this, [this] {
        const QString other = AskCompareFile(FLastFolder);
        // The file dialog returns an empty name when it is cancelled.
        if (!other.isEmpty())
            CompareWith(other);
    });
    MenuFileEndComparison = new QAction("En&d Comparison", this);
    connect(MenuFileEndComparison, &QAction::triggered, this, [this] { EndComparison(); });
    MenuViewSwipe = new QAction("S&wipe or Change", this);
    MenuViewSwipe->setShortcut(QKeySequence(Qt::Key_S));
    connect(MenuViewSwipe, &QAction::triggered, this, [this] { SwitchComparisonView(); });
}

void TFormQuorin::CreateComparisonDisplay()
{
    ComparisonDisplay = new ComparisonOverlay(ScrollBoxDisplay->viewport(), ImageDisplay);
    // Draws one part of either the change or the other product, by the overlay's mode, with the
    // document's own overlays; without a comparison the picture stays untouched.
    ComparisonDisplay->RenderProjected = [this](const QRect& part, TBitmap& picture, ComparisonOverlay::TMode mode) {
        if (!FComparison)
            return;
        const TLoadedProduct& shown = mode == ComparisonOverlay::TMode::Change ? *FComparison->Change
                                                                                 : *FComparison->Other;
        TMapping mapping = PartMapping(part);
        RenderViewPart(shown.Read.Model.get(), *shown.Colours, mapping, FSession.Document().Overlays(), picture);
    };
    ComparisonPanel = new QDockWidget("Comparison", this);
    // QMainWindow saves and restores a dock's place by its object name, so the name must stay
    // unique and unchanged.
    ComparisonPanel->setObjectName("ComparisonPanel");
    ComparisonFigures = new QPlainTextEdit(ComparisonPanel);
    ComparisonFigures->setReadOnly(true);
    ComparisonPanel->setWidget(ComparisonFigures);
    addDockWidget(Qt::RightDockWidgetArea, ComparisonPanel);
    ComparisonPanel->hide();
}

// True means that the job was started, not that it succeeded; with no product shown, or during a
// load, nothing starts.
bool TFormQuorin::CompareWith(const QString& other)
{
    if (!FSession.Document().Model() || Loading())
        return false;
    TReadOptions read;
    // The same variable on both sides: a netCDF product of several is read
    // for the one shown.
    read.Variable = FSession.Document().Model()->Variable;
    // The work fills this slot and ComparisonFinished empties it. Both closures share it, so it
    // lives on whichever of them goes first.
    const auto result = std::make_shared<std::unique_ptr<TWindowComparison>>();
    TJob::TEvents events;
    events.Finished = [this, result](const TJob& job) {
        // Only the id travels with the queued call, not the job, which may have been replaced by
        // the time the call runs. With the window as context, the call runs on the window's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, id = job.Id(), result] { ComparisonFinished(id, *result); }, Qt::QueuedConnection);
    };
    // A comparison still running is asked to stop and left to end on its own.
    FCompareJobs.Replace(std::make_unique<TJob>(
        [product = FSession.Document().Model(), other = other.toStdString(), read, result](TJob& job) {
            *result = PrepareComparison(product, other, read, job);
        },
        std::move(events), StartJobThread));
    // Built once and used again for later comparisons, so that the signals are connected a single
    // time. The handlers look up the current job when they run, which is why they also serve jobs
    // started later.
    if (!FCompareProgress) {
        FCompareProgress = new QProgressDialog(this);
        FCompareProgress->setWindowTitle("Compare With");
        FCompareProgress->setMinimumDuration(300);
        FCompareProgress->setRange(0, 100);
        connect(FCompareProgress, &QProgressDialog::canceled, this, [this] {
            if (TJob* job = FCompareJobs.Current())
                job->Cancel();
        });
        FCompareTimer.setInterval(100);
        connect(&FCompareTimer, &QTimer::timeout, this, [this] {
            if (TJob* job = FCompareJobs.Current(); job && FCompareProgress)
                FCompareProgress->setValue(job->Percent());
        });
    }
    FCompareProgress->setLabelText("Comparing with " + QFileInfo(other).fileName() + "...");
    // Setting the minimum also starts Qt's estimate of the duration afresh, which decides whether
    // the dialog appears.
    FCompareProgress->setValue(0);
    FCompareTimer.start();
    return true;
}

void TFormQuorin::ComparisonFinished(std::uint64_t id, std::unique_ptr<TWindowComparison>& result)
{
    const std::unique_ptr<TJob> job = FCompareJobs.Take(id);
    if (!job)
        return; // a comparison replaced or ended since: what it brings is stale
    FCompareTimer.stop();
    FCompareProgress->reset();
    // What the work threw comes out here, on the window's thread. A cancel ends silently and
    // another error gets a message; either way a comparison shown earlier stays, as FComparison
    // has not been touched yet.
    try {
        job->Rethrow();
    } catch (const ELoadCancelled&) {
        return;
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
        return;
    }
    if (!result)
        return;
    FComparison = std::move(result);
    ComparisonFigures->setPlainText(QString::fromStdString(FComparison->Figures));
    ComparisonPanel->show();
    // The overlay gets bare pointers to rasters that FComparison owns, so FComparison must be set
    // before this call and outlive their use.
    ComparisonDisplay->ShowComparison(ComparisonOverlay::TMode::Swipe, FComparison->Other->Raster.get(),
                                      FComparison->Change->Raster.get());
    statusBar()->showMessage("Left: " + QFileInfo(QString::fromStdString(FSession.Document().Model()->FileName)).fileName() +
                                 ", right: " + QFileInfo(QString::fromStdString(FComparison->OtherName)).fileName() +
                                 ". S switches to the change.",
                             8000);
    UpdateLegend();
    UpdateActions();
}

void TFormQuorin::EndComparison()
{
    // The two halves are independent: a job may run while no comparison is shown, and an older
    // comparison may be on screen while a new job runs.
    if (FCompareJobs.Current()) {
        FCompareJobs.Stop();
        FCompareTimer.stop();
        if (FCompareProgress)
            FCompareProgress->reset();
    }
    if (!FComparison)
        return;
    // The overlay lets go of the rasters before FComparison, which owns them, is destroyed.
    ComparisonDisplay->EndComparison();
    ComparisonPanel->hide();
    FComparison.reset();
    UpdateLegend();
    UpdateActions();
}

void TFormQuorin::SwitchComparisonView()
{
    if (!FComparison)
        return;
    ComparisonDisplay->SetMode(ComparisonDisplay->Mode() == ComparisonOverlay::TMode::Swipe
                                   ? ComparisonOverlay::TMode::Change
                                   : ComparisonOverlay::TMode::Swipe);
    UpdateLegend();
}

bool TFormQuorin::ShowingChange() const
{
    return FComparison && ComparisonDisplay->Mode() == ComparisonOverlay::TMode::Change;
}

// Needs a comparison: FComparison is used here without a test, and ShowingChange is true only when
// there is one. A position outside the change's grid gives an empty text; a value of 0.123456 in K
// gives "change 0.1235 (K)".
std::string TFormQuorin::ChangeValueText(double lat, double lon) const
{
    const TProductModel& change = *FComparison->Change->Read.Model;
    std::int32_t row = 0, column = 0;
    if (!change.CellAt(lat, lon, row, column))
        return {};
    const float value = change.ValueAt(row, column);
    if (change.IsMissing(value))
        return "change: not compared";
    // Four significant digits with sign and exponent stay well below 48 characters; the units,
    // whose length is not known here, are added outside the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "change %.4g", double(value));
    return std::string(text) + " (" + change.Units + ")";
}

// Has to run whenever the product or FComparison changes. A disabled action also ignores its
// shortcut, so S does not switch views without a comparison.
void TFormQuorin::UpdateCompareActions()
{
    MenuFileCompare->setEnabled(FSession.Document().Model() != nullptr);
    MenuFileEndComparison->setEnabled(FComparison != nullptr);
    MenuViewSwipe->setEnabled(FComparison != nullptr);
}

} // namespace quorin
