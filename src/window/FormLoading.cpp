// SPDX-License-Identifier: GPL-3.0-or-later
// Loads run on their own thread: the window stays responsive, shows the
// decompression's progress and can stop the load.
#include "QuorinForm.h"

#include "BackgroundLoad.h"
#include "CellsCutShort.h"
#include "EscapeWatch.h"
#include "ExceptionReport.h"
#include "ProductError.h"
#include "ProductSummary.h"
#include "RegionController.h"
#include "RasterView.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace quorin {

namespace {
constexpr const char* DecompressingText = "Decompressing ...";
// Reprojecting the whole view for every band would keep the window busy
// drawing rows that the next band replaces.
constexpr int PartialRedrawMs = 250;
constexpr int ProgressWidth = 160;
constexpr int LoadingTextWidth = 240;

} // namespace

void TFormQuorin::CreateLoadIndicator()
{
    LabelLoading = new QLabel;
    LabelDecompress = new QLabel(DecompressingText);
    LabelDecompress->setContentsMargins(8, 0, 0, 0);
    ProgressDecompress = new QProgressBar;
    ProgressDecompress->setRange(0, 100);
    ProgressDecompress->setTextVisible(false);
    ProgressDecompress->setFixedWidth(ProgressWidth);
    ButtonCancel = new QPushButton("Cancel");
    ButtonCancel->setCursor(Qt::ArrowCursor);
    ButtonCancel->setFocusPolicy(Qt::NoFocus);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { CancelLoad(); });
    for (QWidget* widget : std::initializer_list<QWidget*>{LabelLoading, LabelDecompress, ProgressDecompress, ButtonCancel}) {
        statusBar()->addPermanentWidget(widget);
        widget->hide();
    }
    FPartialTimer.setSingleShot(true);
    FPartialTimer.setInterval(PartialRedrawMs);
    // Rows that came while the interval ran are drawn at its end, and the
    // next interval starts with them.
    connect(&FPartialTimer, &QTimer::timeout, this, [this] {
        if (!FPartialPending)
            return;
        DrawPartialModel();
        FPartialTimer.start();
    });
}

// Esc stops a load; it has no menu entry, as the Cancel button in the
// status bar is the visible way. The action is the window's, so the key
// works wherever the focus is in it.
void TFormQuorin::CreateCancelKey()
{
    ActionCancelLoad = new QAction("Stop Loading", this);
    ActionCancelLoad->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionCancelLoad->setShortcutContext(Qt::WindowShortcut);
    // Esc also abandons a polygon being drawn, or removes the region.
    connect(ActionCancelLoad, &QAction::triggered, this, [this] {
        if (!FRegion->Escape())
            CancelLoad();
    });
    addAction(ActionCancelLoad);
    // A menu bar in keyboard navigation keeps Esc to leave it: that Esc
    // stops the load too, rather than needing a second one.
    new EscapeWatch(menuBar(), [this] { CancelLoad(); });
}

bool TFormQuorin::LoadProduct(const QString& fileName)
{
    // A file opened alone ends a sequence being found, and play.
    FSequence->LeaveForFile();
    StartLoad(fileName, -1);
    return true;
}

void TFormQuorin::StartLoad(const QString& fileName, int place)
{
    if (FLoad) {
        // A second open replaces the first: its result is dropped when its
        // thread ends.
        FLoad->Cancel();
        ImageDisplay->EndPreview();
        EndPartialModel();
        FRetired.emplace_back(FLoadId, std::move(FLoad));
    }
    // Long product names lose their middle: the status bar has other
    // things to show beside it.
    const QString name = QFileInfo(fileName).fileName();
    LabelLoading->setText(LabelLoading->fontMetrics().elidedText("Loading " + name, Qt::ElideMiddle, LoadingTextWidth));
    LabelLoading->setToolTip(fileName);
    // The title names what is coming, so that the old name does not pass
    // for the new product; a failed or cancelled load gives it back.
    setWindowTitle(QString::fromUtf8(TProductDocument::BaseCaption) + " - " + name + " (loading)");
    const unsigned id = ++FLoadId;
    FLoadPlace = place;
    TBackgroundLoad::TEvents events;
    // Each event is passed on to the GUI thread; the window, as the context,
    // drops those still queued when it goes.
    events.Decompressing = [this, id](bool visible) {
        QMetaObject::invokeMethod(this, [this, id, visible] {
            if (id == FLoadId)
                ShowDecompressing(visible);
        }, Qt::QueuedConnection);
    };
    events.Progress = [this, id](int percent) {
        QMetaObject::invokeMethod(this, [this, id, percent] {
            if (id == FLoadId)
                ShowProgress(percent);
        }, Qt::QueuedConnection);
    };
    events.RowsReady = [this, id](std::shared_ptr<const TBitmap> raster, std::int32_t rows) {
        QMetaObject::invokeMethod(this, [this, id, raster = std::move(raster), rows] {
            if (id == FLoadId)
                ShowRowsReady(raster, rows);
        }, Qt::QueuedConnection);
    };
    events.PartialModel = [this, id](TProductModelPtr partial) {
        QMetaObject::invokeMethod(this, [this, id, partial = std::move(partial)] {
            if (id == FLoadId)
                ShowPartialModel(partial);
        }, Qt::QueuedConnection);
    };
    events.Finished = [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { LoadFinished(id); }, Qt::QueuedConnection);
    };
    if (place < 0)
        FLoad = std::make_unique<TBackgroundLoad>(fileName.toStdString(), TReadOptions{}, std::move(events));
    else
        FLoad = std::make_unique<TBackgroundLoad>(fileName.toStdString(),
                                                  TReadOptions(FSession.Sequence().Entries[std::size_t(place)].Variable),
                                                  std::move(events), FSession.SharedScaleAdjust());
    ShowBusy(true);
}

bool TFormQuorin::Loading() const
{
    return FLoad != nullptr || FSequence->Busy();
}

void TFormQuorin::CancelLoad()
{
    if (FLoad)
        FLoad->Cancel();
    FSequence->Cancel();
}

void TFormQuorin::LoadFinished(unsigned id)
{
    if (id != FLoadId || !FLoad) {
        std::erase_if(FRetired, [id](const auto& retired) { return retired.first == id; });
        return;
    }
    const std::unique_ptr<TBackgroundLoad> load = std::move(FLoad);
    TBackgroundLoad::TResult& result = load->Result();
    ShowBusy(false);
    // The finished product, or after a cancel or a failure the one before,
    // takes the preview's place.
    ImageDisplay->EndPreview();
    EndPartialModel();
    const bool maximise = std::exchange(FMaximiseAfterLoad, false);
    // After a cancel or a failure the view keeps the product it showed, and
    // the title names it again.
    setWindowTitle(QString::fromStdString(FSession.Document().Caption()));
    if (FLoadPlace >= 0) {
        FSequence->PlaceLoadFinished(*load, FLoadPlace);
        if (maximise && FSession.ShownPlace() >= 0)
            showMaximized();
        return;
    }
    if (result.Cancelled)
        return;
    if (result.Error) {
        ExceptionReport::Report(result.Error);
        return;
    }
    if (!result.Problem.empty()) {
        ShowProblem(result.Problem, result.Reason);
        return;
    }
    if (const auto refusal = Unshowable(*result.Product)) {
        // A product without cells to show (a wrong marker, a file cut short
        // or too small for a grid) is a failed open: the product on screen
        // stays, and so do the title and the recent files.
        ShowProblem(refusal->first, refusal->second);
        return;
    }
    // The session ends a comparison with the product before it and the
    // sequence it belonged to, and the view shows the new one.
    FSession.ShowAlone(*result.Product, load->FileName(), *this);
    for (const auto& [text, reason] : result.Notices)
        ShowProblem(text, reason);
    ShowNotes(result.Notes);
    AddRecent(QString::fromStdString(load->FileName()));
    if (maximise)
        showMaximized();
}

// A read for a place the window has left is of no more use.
void TFormQuorin::DropPlaceRead()
{
    FLoad->Cancel();
    ImageDisplay->EndPreview();
    EndPartialModel();
    FRetired.emplace_back(FLoadId, std::move(FLoad));
    ShowBusy(false);
}

void TFormQuorin::ShowLoadingText(const QString& text, const QString& tooltip)
{
    LabelLoading->setText(LabelLoading->fontMetrics().elidedText(text, Qt::ElideMiddle, LoadingTextWidth));
    LabelLoading->setToolTip(tooltip);
}

void TFormQuorin::ShowRowsReady(std::shared_ptr<const TBitmap> raster, std::int32_t rows)
{
    // Reprojected views show the product once it is complete.
    if (ImageDisplay->Projected())
        return;
    ImageDisplay->ShowPreview(std::move(raster), rows);
    UpdateReadout();
}

void TFormQuorin::ShowPartialModel(TProductModelPtr partial)
{
    FPartialPending = std::move(partial);
    if (FPartialTimer.isActive())
        return;
    // The first rows show at once, later ones at most once an interval.
    DrawPartialModel();
    FPartialTimer.start();
}

void TFormQuorin::DrawPartialModel()
{
    if (!FPartialPending || !FLoad)
        return;
    FSession.Document().ShowPartial(std::move(FPartialPending));
    FPartialPending.reset();
    if (ImageDisplay->Projected())
        ImageDisplay->Invalidate();
}

void TFormQuorin::EndPartialModel()
{
    FPartialTimer.stop();
    FPartialPending.reset();
    if (!FSession.Document().ShowingPartial())
        return;
    // The product shown before the load comes back in its place.
    FSession.Document().EndPartial();
    if (ImageDisplay->Projected())
        ImageDisplay->Invalidate();
}

void TFormQuorin::ShowBusy(bool busy)
{
    // The wait cursor over the whole window, the view included.
    const Qt::CursorShape shape = busy ? Qt::WaitCursor : Qt::CrossCursor;
    ImageDisplay->setCursor(shape);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    LabelLoading->setVisible(busy);
    UpdateEmptyHint();
    ButtonCancel->setVisible(busy);
    if (!busy)
        ShowDecompressing(false);
}

void TFormQuorin::ShowProgress(int percent)
{
    LabelDecompress->setText(QString("%1 %2%").arg(DecompressingText).arg(percent));
    ProgressDecompress->setValue(percent);
}

void TFormQuorin::AddRecent(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    FRecent.removeAll(path);
    FRecent.prepend(path);
    while (FRecent.size() > RecentCount)
        FRecent.removeLast();
    UpdateRecentMenu();
    FLastFolder = QFileInfo(path).absolutePath();
}

void TFormQuorin::BeginWait() { ShowBusy(true); }

void TFormQuorin::EndWait() { ShowBusy(false); }

void TFormQuorin::ShowDecompressing(bool visible)
{
    if (visible)
        ShowProgress(0);
    LabelDecompress->setVisible(visible);
    ProgressDecompress->setVisible(visible);
}

void TFormQuorin::ShowMessage(const std::string& text)
{
    ShowMessageBox(QString::fromStdString(text), {});
}

void TFormQuorin::ShowProblem(const std::string& text, const std::string& reason)
{
    ShowMessageBox(QString::fromStdString(text), QString::fromStdString(reason));
}

// A note is no failure: it stands in the status bar for a while, which a
// message without an end would take from the read-out for good.
void TFormQuorin::ShowNotes(const std::vector<std::string>& notes)
{
    for (const std::string& note : notes)
        statusBar()->showMessage(QString::fromStdString(note), NoteShownMs);
}

} // namespace quorin
