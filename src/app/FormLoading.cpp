// SPDX-License-Identifier: GPL-3.0-or-later
// Loads run on their own thread: the window stays responsive, shows the
// decompression's progress and can stop the load.
#include "QuorinForm.h"

#include "BackgroundLoad.h"
#include "ExceptionReport.h"
#include "ProductError.h"
#include "RasterView.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

namespace quorin {

namespace {
constexpr const char* DecompressingText = "Decompressing ...";
// Space between the label and its Cancel button.
constexpr int ButtonGap = 12;
} // namespace

bool TFormQuorin::LoadProduct(const QString& fileName)
{
    if (FLoad) {
        // A second open replaces the first: its result is dropped when its
        // thread ends.
        FLoad->Cancel();
        ImageDisplay->EndPreview();
        FRetired.emplace_back(FLoadId, std::move(FLoad));
    }
    const unsigned id = ++FLoadId;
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
    events.Finished = [this, id] {
        QMetaObject::invokeMethod(this, [this, id] { LoadFinished(id); }, Qt::QueuedConnection);
    };
    FLoad = std::make_unique<TBackgroundLoad>(fileName.toStdString(), TReadOptions{}, std::move(events));
    ShowBusy(true);
    return true;
}

void TFormQuorin::CancelLoad()
{
    if (FLoad)
        FLoad->Cancel();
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
    const bool maximise = std::exchange(FMaximiseAfterLoad, false);
    // After a cancel or a failure the view keeps the product it showed.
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
    FDocument.Install(*result.Product, *this);
    for (const auto& [text, reason] : result.Notices)
        ShowProblem(text, reason);
    setWindowTitle(QString::fromStdString(FDocument.Caption()));
    AddRecent(QString::fromStdString(load->FileName()));
    ShowView();
    UpdateActions();
    if (maximise)
        showMaximized();
}

void TFormQuorin::ShowRowsReady(std::shared_ptr<const TBitmap> raster, std::int32_t rows)
{
    // Reprojected views show the product once it is complete.
    if (ImageDisplay->Projected())
        return;
    ImageDisplay->ShowPreview(std::move(raster), rows);
    UpdateReadout();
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
    if (!busy)
        ShowDecompressing(false);
}

void TFormQuorin::ShowProgress(int percent)
{
    LabelDecompress->setText(QString("%1 %2%").arg(DecompressingText).arg(percent));
    LabelDecompress->adjustSize();
    ButtonCancel->move(LabelDecompress->geometry().right() + ButtonGap,
                       LabelDecompress->y() + (LabelDecompress->height() - ButtonCancel->sizeHint().height()) / 2);
}

void TFormQuorin::AddRecent(const QString& fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    FRecent.removeAll(path);
    FRecent.prepend(path);
    while (FRecent.size() > RecentCount)
        FRecent.removeLast();
    FLastFolder = QFileInfo(path).absolutePath();
}

void TFormQuorin::BeginWait() { ShowBusy(true); }

void TFormQuorin::EndWait() { ShowBusy(false); }

void TFormQuorin::ShowDecompressing(bool visible)
{
    if (visible) {
        LabelDecompress->setText(DecompressingText);
        LabelDecompress->adjustSize();
        ShowProgress(0);
    }
    LabelDecompress->setVisible(visible);
    ButtonCancel->setVisible(visible);
}

void TFormQuorin::ShowMessage(const std::string& text)
{
    ShowMessageBox(QString::fromStdString(text), {});
}

void TFormQuorin::ShowProblem(const std::string& text, const std::string& reason)
{
    ShowMessageBox(QString::fromStdString(text), QString::fromStdString(reason));
}

} // namespace quorin
