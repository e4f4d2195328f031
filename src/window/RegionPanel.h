// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "RegionHistogramView.h"
#include "RegionJob.h"

#include <QDockWidget>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quorin {

// The figures of a region of the map, as --info --region prints them, and
// its histogram, in a panel docked beside the map. They are worked out on
// a thread of their own while the panel shows the progress and a way to
// stop; a new request drops what an earlier one would still bring, without
// waiting for it to stop.
class RegionPanel : public QDockWidget {
public:
    explicit RegionPanel(QWidget* parent = nullptr);
    ~RegionPanel() override;

    // Stops a computation still running and starts this one; the bars take
    // the given colours.
    void Start(TRegionRequest request, TBarColours colours);
    void Cancel();
    // Stops and empties the panel.
    void Clear();
    bool Computing() const { return FJobs.Current() != nullptr; }
    bool Cancelled() const { return FWasCancelled; }

    // What the last computation brought, and the text of its figures.
    const std::optional<TRegionResult>& Result() const { return FResult; }
    QString FiguresText() const;
    // Writes the figures and the histogram as CSV through a temporary file;
    // EFileNotWritten with its reason when it cannot.
    void SaveCsv(const QString& fileName) const;

    // The Clear Region button: the owner removes the region and the panel.
    std::function<void()> OnClear;
    // The cells of the region in the product shown, once worked out.
    std::function<void(std::shared_ptr<const TCellSelection>)> OnSelection;
    // The save dialog (an empty answer is a cancel) and the message box,
    // replaceable so that tests can answer them.
    std::function<QString(const QString& suggestion)> AskSaveFile;
    std::function<void(const QString& text, const QString& reason)> ShowMessageBox;
    QString Folder;
    // How the computations' threads start (empty: std::thread); tests hold
    // them.
    TThreadStart StartThread;

    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressWork = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonClear = nullptr;
    QPlainTextEdit* Figures = nullptr;
    RegionHistogramView* HistogramDisplay = nullptr;

private:
    using TFigures = std::shared_ptr<std::optional<TRegionResult>>;
    // On the GUI thread, from the computation's.
    void Progressed(std::uint64_t job, double fraction);
    void Finished(std::uint64_t job, const TFigures& figures);
    void AskAndSave();
    void FitFigures();
    static constexpr int FiguresMinimumWidth = 220;
    // The widest the figures make the panel, as a share of the screen.
    static constexpr double LargestShareOfScreen = 0.4;

    TRegionRequest FRequest;
    TBarColours FColours;
    std::optional<TRegionResult> FResult;
    std::string FDescription;
    bool FWasCancelled = false;
    // Last, so that it is the first to go: its threads are stopped before
    // anything else of the panel is.
    TJobSlot FJobs;
};

} // namespace quorin
