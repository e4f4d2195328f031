// SPDX-License-Identifier: GPL-3.0-or-later
// The sequence written as an animation, one frame a product, as --animate
// writes it, off the GUI thread and with a progress dialog that stops it.
#include "QuorinForm.h"

#include "BackgroundAnimation.h"
#include "ProductError.h"
#include "TimeBar.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QProgressDialog>

namespace quorin {

// Writes the whole sequence to an animation file in the background. ExportAnimationAs asks for a
// name, and ExportAnimation fills a request from the window's present state and hands it to a job
// whose progress and end come back as queued calls. FExport is non-null while an export runs, and
// both entry points refuse a second one by it. Cancelling only asks the job to stop;
// ExportFinished clears FExport, takes down the dialog and reports the outcome.
void TFormQuorin::ExportAnimationAs()
{
    if (FSession.Sequence().Entries.empty() || FExport)
        return;
    // The folder lends its name to the file: "/data/sst" suggests "/data/sst/sst.gif", and without
    // a folder the suggestion is "animation.gif".
    QString suggestion = FLastFolder.isEmpty() ? QString() : FLastFolder + "/";
    suggestion += QFileInfo(FLastFolder).fileName().isEmpty() ? QString("animation") : QFileInfo(FLastFolder).fileName();
    suggestion += ".gif";
    QString file = AskExportFile(suggestion);
    if (file.isEmpty())
        return;
    // "loop" becomes "loop.gif", while a name that has an extension keeps it.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".gif";
    ExportAnimation(file);
}

bool TFormQuorin::ExportAnimation(const QString& fileName)
{
    if (FSession.Sequence().Entries.empty() || FExport)
        return false;
    TAnimationRequest request;
    request.Output = fileName.toStdString();
    request.Entries = FSession.Sequence().Entries;
    // front() relies on the check for an empty sequence above; the first entry's variable is used
    // for the whole request.
    request.Variable = FSession.Sequence().Entries.front().Variable;
    request.Spec = FSpec;
    request.Graticule = FSession.Document().Graticule();
    request.Overlays = FSession.Document().OverlayNames();
    request.FramesPerSecond = TimeBarDisplay->Rate();
    request.Chosen = FSession.Document().ScaleChoice();
    // Counted now, as the request is moved into the job below.
    const int count = int(request.Entries.size());

    ProgressExport = new QProgressDialog("Writing " + QFileInfo(fileName).fileName(), "Cancel", 0, count, this);
    ProgressExport->setWindowTitle("Export Animation");
    ProgressExport->setWindowModality(Qt::WindowModal);
    ProgressExport->setMinimumDuration(0);
    // With these two left on, Qt would reset and hide the dialog at the last step, before the job
    // has reported its end.
    ProgressExport->setAutoClose(false);
    ProgressExport->setAutoReset(false);
    connect(ProgressExport, &QProgressDialog::canceled, this, [this] { CancelExport(); });

    TBackgroundAnimation::TEvents events;
    events.Progress = [this](std::size_t done, std::size_t) {
        QMetaObject::invokeMethod(this, [this, done] {
            if (ProgressExport)
                ProgressExport->setValue(int(done));
        }, Qt::QueuedConnection);
    };
    events.Finished = [this] { QMetaObject::invokeMethod(this, [this] { ExportFinished(); }, Qt::QueuedConnection); };
    FExport = std::make_unique<TBackgroundAnimation>(std::move(request), std::move(events));
    ProgressExport->show();
    UpdateSequenceActions();
    return true;
}

void TFormQuorin::CancelExport()
{
    if (FExport)
        FExport->Cancel();
}

void TFormQuorin::ExportFinished()
{
    if (!FExport)
        return;
    // Moved out first, so that UpdateSequenceActions finds no export running; the local owner
    // keeps the job, and with it the result, alive to the end of the method.
    const std::unique_ptr<TBackgroundAnimation> job = std::move(FExport);
    TBackgroundAnimation::TResult& result = job->Result();
    if (ProgressExport) {
        ProgressExport->hide();
        ProgressExport->deleteLater();
        ProgressExport = nullptr;
    }
    UpdateSequenceActions();
    const QString file = QString::fromStdString(job->Request().Output);
    // Done before the returns below, so that the details list the failures even of an export that
    // was cancelled or ended in an error.
    for (const std::string& failure : result.Failures)
        FSequenceDetails << QString::fromStdString(failure).trimmed();
    if (result.Cancelled)
        return;
    if (result.Error) {
        try {
            std::rethrow_exception(result.Error);
        } catch (const std::exception& error) {
            ShowMessageBox(QString::fromUtf8(error.what()), QString::fromStdString(ReasonOf(error)));
        }
        return;
    }
    // The job may end without an error and still have no frame; the first failure, if there is
    // one, then serves as the reason.
    if (result.Frames == 0) {
        ShowMessageBox("Cannot write " + file + ": no product gave a frame",
                       result.Failures.empty() ? QString() : QString::fromStdString(result.Failures.front()).trimmed());
        return;
    }
    // With 2 failures among 12 entries the label reads "2 of 12 products left out of sst.gif".
    if (!result.Failures.empty())
        LabelSequence->setText(QString("%1 of %2 products left out of %3")
                                   .arg(result.Failures.size())
                                   .arg(job->Request().Entries.size())
                                   .arg(QFileInfo(file).fileName()));
}

} // namespace quorin
