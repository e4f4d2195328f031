// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Job.h"
#include "PointSeries.h"
#include "ProductSequence.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QChartView;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace quorin {

// What the panel reads: the value at one point in each product of a
// sequence, and how its axis is labelled.
struct TSeriesRequest {
    TProductSequence Sequence;
    double Latitude = 0;
    double Longitude = 0;
    std::string Variable; // "chlor_a"
    std::string Units;    // "mg m^-3"
    // Values that vary by factors are drawn on a logarithmic axis, as long
    // as every value read is above zero.
    bool Logarithmic = false;
};

// The value at one cell over a whole sequence: read on a thread of its own
// while the panel shows its progress, plotted against time as it arrives
// (a missing value breaks the line), the products that failed listed, and
// the series saved as the same CSV the command line prints. Closing the
// panel, or a new request, cancels the reading; a new request does not
// wait for the old reading to stop, and drops what it would still bring.
class SeriesPanel : public QDialog {
public:
    explicit SeriesPanel(QWidget* parent = nullptr);
    ~SeriesPanel() override;

    // Cancels a reading still running and starts this one.
    void Start(TSeriesRequest request);
    // Asks the reading to stop at its next question; what was read stays.
    void Cancel();
    bool Reading() const { return FJobs.Current() != nullptr; }
    bool Cancelled() const { return FWasCancelled; }

    const TSeriesRequest& Request() const { return FRequest; }
    // What has been read so far.
    const TPointSeries& Series() const { return FSeries; }
    // Writes the series as CSV through a temporary file; EFileNotWritten
    // with its reason when it cannot.
    void SaveCsv(const QString& fileName) const;

    // The save dialog (an empty answer is a cancel) and the message box,
    // replaceable so that tests can answer them.
    std::function<QString(const QString& suggestion)> AskSaveFile;
    std::function<void(const QString& text, const QString& reason)> ShowMessageBox;
    // The folder the save dialog starts in.
    QString Folder;
    // How the readings' threads start (empty: std::thread); tests hold them.
    TThreadStart StartThread;

    QLabel* LabelPoint = nullptr;
    QLabel* LabelCell = nullptr;
    QLabel* LabelStatus = nullptr;
    QProgressBar* ProgressRead = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonSave = nullptr;
    QChartView* ChartDisplay = nullptr;
    QListWidget* ListFailures = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class TWorkerFeedback;
    // On the reading's thread.
    void Run(TJob& job, const TSeriesRequest& request);
    bool ReadProduct(TJob& job, const TSeriesRequest& request, std::size_t index);
    // On the GUI thread, from the reading's thread.
    using TNotices = std::vector<std::pair<std::string, std::string>>;
    void Arrived(std::uint64_t job, TPointSeries part, TNotices notices, std::size_t done, double fraction);
    void Finished(std::uint64_t job);
    void ShowReading(std::size_t done, double fraction);
    void ShowFailures();
    void ShowCell();
    void Plot();
    void AskAndSave();

    TSeriesRequest FRequest;
    TPointSeries FSeries;
    TNotices FNotices; // problems that did not stop a product: message and reason
    QTimer FPlotTimer;
    bool FWasCancelled = false;
    // Last, so that it is the first to go: its threads are stopped before
    // anything else of the panel is.
    TJobSlot FJobs;
};

// "12.34 N, 45.67 W": magnitudes with hemisphere letters, in the user's
// decimal separator; zero is north and east.
QString PointText(double latitude, double longitude, int decimals);

} // namespace quorin
