// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionPanel.h"

#include "AtomicFile.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <sstream>
#include <utility>

namespace quorin {

// Answers the computation's questions from its thread: a cancel from the
// panel, and the progress, passed on at most a thousand times.
class RegionPanel::TWorkerFeedback : public TLoadFeedback {
public:
    TWorkerFeedback(RegionPanel* panel, unsigned generation) : FPanel(panel), FGeneration(generation) {}
    bool Cancelled() const override { return FPanel->FCancel; }
    void Progress(double fraction) override
    {
        const int permille = int(fraction * 1000);
        if (permille == std::exchange(FPermille, permille))
            return;
        QMetaObject::invokeMethod(
            FPanel, [panel = FPanel, generation = FGeneration, fraction] { panel->Progressed(generation, fraction); },
            Qt::QueuedConnection);
    }
    void ShowMessage(const std::string&) override {}

private:
    RegionPanel* FPanel;
    unsigned FGeneration;
    int FPermille = -1;
};

RegionPanel::RegionPanel(QWidget* parent) : QDockWidget("Region", parent)
{
    setObjectName("RegionPanel");
    AskSaveFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Save Region As", suggestion, "CSV files (*.csv)");
    };
    ShowMessageBox = [this](const QString& text, const QString& reason) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
    };
    auto* body = new QWidget(this);
    Figures = new QPlainTextEdit;
    Figures->setReadOnly(true);
    Figures->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Figures->setMinimumHeight(120);
    // Long lines scroll rather than widen the panel over the map.
    Figures->setLineWrapMode(QPlainTextEdit::NoWrap);
    Figures->setMinimumWidth(220);
    HistogramDisplay = new RegionHistogramView;
    LabelStatus = new QLabel;
    ProgressWork = new QProgressBar;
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

RegionPanel::~RegionPanel()
{
    StopThread();
}

void RegionPanel::StopThread()
{
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

void RegionPanel::Start(TRegionRequest request, TBarColours colours)
{
    StopThread();
    FRequest = std::move(request);
    FColours = std::move(colours);
    FResult.reset();
    FDescription.clear();
    FCancel = false;
    FFinished = false;
    FWasCancelled = false;
    const unsigned generation = ++FGeneration;
    Figures->setPlainText("Working out the region's figures...");
    HistogramDisplay->Clear();
    LabelStatus->setText("Working out the region...");
    ProgressWork->setValue(0);
    ProgressWork->show();
    ButtonCancel->show();
    ButtonSave->setEnabled(false);
    FThread = std::thread([this, generation] { Run(generation); });
}

void RegionPanel::Cancel()
{
    FCancel = true;
}

void RegionPanel::Clear()
{
    StopThread();
    ++FGeneration;
    FFinished = true;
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

void RegionPanel::Run(unsigned generation)
{
    TWorkerFeedback feedback(this, generation);
    std::optional<TRegionResult> result;
    QString problem, reason;
    try {
        result = ComputeRegionRequest(FRequest, &feedback);
    } catch (const ELoadCancelled&) {
    } catch (const std::exception& error) {
        problem = QString::fromStdString(error.what());
        reason = QString::fromStdString(ReasonOf(error));
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, result = std::move(result), problem, reason]() mutable {
            Finished(generation, std::move(result), problem, reason);
        },
        Qt::QueuedConnection);
}

void RegionPanel::Progressed(unsigned generation, double fraction)
{
    if (generation == FGeneration && !FFinished)
        ProgressWork->setValue(int(fraction * 1000));
}

void RegionPanel::Finished(unsigned generation, std::optional<TRegionResult> result, QString problem, QString reason)
{
    if (generation != FGeneration)
        return;
    FFinished = true;
    ProgressWork->hide();
    ButtonCancel->hide();
    if (!result) {
        FWasCancelled = problem.isEmpty();
        LabelStatus->setText(FWasCancelled ? "Cancelled" : problem);
        LabelStatus->setToolTip(reason);
        Figures->setPlainText(FWasCancelled ? "The region's figures were not worked out." : problem + "\n" + reason);
        return;
    }
    FResult = std::move(result);
    FDescription = RegionDescription(FRequest.Region, *FRequest.Model, *FResult->Selection);
    Figures->setPlainText(FiguresText());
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

void RegionPanel::AskAndSave()
{
    QString file = AskSaveFile((Folder.isEmpty() ? QString() : Folder + "/") + "region.csv");
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += ".csv";
    try {
        SaveCsv(file);
        Folder = QFileInfo(file).absolutePath();
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
    }
}

} // namespace quorin
