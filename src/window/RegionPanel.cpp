// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionPanel.h"

#include "AtomicFile.h"
#include "ProductError.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace quorin {

// Follows a region's computation from request to result and shows it as text, a histogram and a
// CSV to save. Start hands the request to a job and queues the job's events to the panel's thread,
// where Progressed and Finished ignore those of a job that is no longer current. Finished fills
// FResult and FDescription, which the figures' text and the CSV are both made from. The save
// button is enabled only while there is a result, so Start and Clear disable it again.
RegionPanel::RegionPanel(QWidget* parent) : QDockWidget("Region", parent)
{
    setObjectName("RegionPanel");
    // AskAndSave reaches both dialogs through these members, so either can be replaced without
    // touching the saving itself. An empty name means that the dialog was dismissed.
    AskSaveFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Save Region As", suggestion, "CSV files (*.csv)");
    };
    ShowMessageBox = [this](const QString& text, const QString& reason) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
    };
    auto* body = new QWidget(this);
    // The widgets made without a parent get one when their layout takes them in: the layout
    // belongs to body, and setWidget gives body to the dock.
    Figures = new QPlainTextEdit;
    Figures->setReadOnly(true);
    Figures->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Figures->setMinimumHeight(120);
    // Long lines scroll rather than widen the panel over the map.
    Figures->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Figures->setMinimumWidth(FiguresMinimumWidth);
    HistogramDisplay = new RegionHistogramView;
    LabelStatus = new QLabel;
    ProgressWork = new QProgressBar;
    // The range has to match the factor in Progressed: a fraction of 0.25 becomes 250 of 1000.
    ProgressWork->setRange(0, 1000);
    ProgressWork->setTextVisible(false);
    ButtonCancel = new QPushButton("Cancel");
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    ButtonSave = new QPushButton("Save CSV...");
    ButtonSave->setEnabled(false);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { AskAndSave(); });

    ButtonClear = new QPushButton("Clear Region");
    ButtonClear->setToolTip("Remove the region and this panel (Esc)");
    connect(ButtonClear, &QPushButton::clicked, this, [this] {
        if (OnClear)
            OnClear();
    });

    auto* progress = new QHBoxLayout;
    progress->addWidget(LabelStatus, 1);
    progress->addWidget(ProgressWork, 1);
    progress->addWidget(ButtonCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonClear);
    buttons->addStretch(1);
    buttons->addWidget(ButtonSave);
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(Figures, 2);
    layout->addWidget(HistogramDisplay, 3);
    layout->addLayout(progress);
    layout->addLayout(buttons);
    setWidget(body);
}

RegionPanel::~RegionPanel() = default;

void RegionPanel::Start(TRegionRequest request, TBarColours colours)
{
    FRequest = std::move(request);
    FColours = std::move(colours);
    // The old result goes before the new job starts, so that SaveCsv and FiguresText find nothing
    // rather than figures of the previous region.
    FResult.reset();
    FDescription.clear();
    FWasCancelled = false;
    Figures->setPlainText("Working out the region's figures...");
    HistogramDisplay->Clear();
    LabelStatus->setText("Working out the region...");
    ProgressWork->setValue(0);
    ProgressWork->show();
    ButtonCancel->show();
    ButtonSave->setEnabled(false);
    // The computation has its own copy of the request: the panel's may be
    // replaced while it still runs.
    const TFigures figures = std::make_shared<std::optional<TRegionResult>>();
    TJob::TEvents events;
    // The queued call carries the job's number, not a reference to the job, which may be gone by
    // the time the call runs.
    events.Progress = [this](const TJob& job, double fraction) {
        QMetaObject::invokeMethod(
            this, [this, id = job.Id(), fraction] { Progressed(id, fraction); }, Qt::QueuedConnection);
    };
    events.Finished = [this, figures](const TJob& job) {
        QMetaObject::invokeMethod(
            this, [this, id = job.Id(), figures] { Finished(id, figures); }, Qt::QueuedConnection);
    };
    // The job and the Finished event share one slot for the result. It is filled only if the
    // computation returns; when that throws, the slot stays empty, which is what Finished tests.
    FJobs.Replace(std::make_unique<TJob>(
        [request = FRequest, figures](TJob& job) { *figures = ComputeRegionRequest(request, &job); },
        std::move(events), StartThread));
}

// Changes nothing on the panel itself: the bar, button and label follow when Finished handles the
// job's end.
void RegionPanel::Cancel()
{
    if (TJob* job = FJobs.Current())
        job->Cancel();
}

void RegionPanel::Clear()
{
    FJobs.Stop();
    FResult.reset();
    FDescription.clear();
    FRequest = {};
    Figures->clear();
    HistogramDisplay->Clear();
    LabelStatus->clear();
    ProgressWork->hide();
    ButtonCancel->hide();
    ButtonSave->setEnabled(false);
}

void RegionPanel::Progressed(std::uint64_t job, double fraction)
{
    if (FJobs.IsCurrent(job))
        ProgressWork->setValue(int(fraction * 1000));
}

void RegionPanel::Finished(std::uint64_t id, const TFigures& figures)
{
    // Taking the job makes this function its owner, so it is destroyed on every way out from here.
    const std::unique_ptr<TJob> job = FJobs.Take(id);
    if (!job)
        return; // a computation replaced since: what it brings is stale
    ProgressWork->hide();
    ButtonCancel->hide();
    QString problem, reason;
    // A cancellation leaves the problem empty, and that alone tells it from a failure below.
    try {
        job->Rethrow();
    } catch (const ELoadCancelled&) {
    } catch (const std::exception& error) {
        problem = QString::fromStdString(error.what());
        reason = QString::fromStdString(ReasonOf(error));
    }
    if (!*figures) {
        FWasCancelled = problem.isEmpty();
        LabelStatus->setText(FWasCancelled ? "Cancelled" : problem);
        LabelStatus->setToolTip(reason);
        Figures->setPlainText(FWasCancelled ? "The region's figures were not worked out." : problem + "\n" + reason);
        return;
    }
    // The order matters: the description reads the selection of the result just moved in, and
    // FiguresText reads both.
    FResult = std::move(**figures);
    FDescription = RegionDescription(FRequest.Region, *FRequest.Model, *FResult->Selection);
    Figures->setPlainText(FiguresText());
    FitFigures();
    HistogramDisplay->ShowHistogram(FResult->Histogram, FResult->Statistics.Missing, FColours);
    LabelStatus->setText(QString("%1 cells").arg(FResult->Statistics.Cells));
    LabelStatus->setToolTip({});
    ButtonSave->setEnabled(true);
    if (OnSelection)
        OnSelection(FResult->Selection);
}

QString RegionPanel::FiguresText() const
{
    if (!FResult)
        return {};
    return QString::fromStdString(RegionFiguresText(FDescription, FResult->Statistics));
}

// The whole text is built in memory before the file is opened, so an error in building it comes
// before any file work. Errors pass to the caller; without a result nothing is written.
void RegionPanel::SaveCsv(const QString& fileName) const
{
    if (!FResult)
        return;
    std::ostringstream text;
    WriteRegionCsv(FDescription, FResult->Statistics, FResult->Histogram ? &*FResult->Histogram : nullptr, text);
    const std::string bytes = text.str();
    TAtomicFile file(QFile::encodeName(fileName).toStdString());
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

// The figures are lines of aligned columns: the panel is made wide enough
// for the longest, up to a share of the screen; beyond it the lines wrap,
// so that no figure is ever cut off at the right.
void RegionPanel::FitFigures()
{
    const QFontMetrics metrics(Figures->font());
    int widest = 0;
    for (const QString& line : Figures->toPlainText().split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Room beside the text: frame and margin on both sides, the scroll bar and one spare
    // character. With a frame of 1, a margin of 4, a bar of 16 and a character of 8 this is 34.
    const int chrome = 2 * Figures->frameWidth() + 2 * int(std::ceil(Figures->document()->documentMargin())) +
                       Figures->verticalScrollBar()->sizeHint().width() + metrics.averageCharWidth();
    const QScreen* screen = Figures->screen();
    const int cap = screen ? int(screen->availableGeometry().width() * LargestShareOfScreen) : 800;
    // The upper bound is raised to the minimum because std::clamp needs its bounds in order: a
    // minimum of 300 and a cap of 250 give 300.
    Figures->setMinimumWidth(std::clamp(widest + chrome, FiguresMinimumWidth, std::max(FiguresMinimumWidth, cap)));
}

void RegionPanel::AskAndSave()
{
    QString file = AskSaveFile((Folder.isEmpty() ? QString() : Folder + "/") + "region.csv");
    if (file.isEmpty())
        return;
    // "north" becomes "north.csv", while "north.txt" keeps its own suffix.
    if (QFileInfo(file).suffix().isEmpty())
        file += ".csv";
    try {
        SaveCsv(file);
        // Reached only when the save did not throw, so a failed one leaves the folder suggested
        // next time as it was.
        Folder = QFileInfo(file).absolutePath();
        LabelStatus->setText("Saved " + QFileInfo(file).fileName());
        LabelStatus->setToolTip(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
    }
}

} // namespace quorin
