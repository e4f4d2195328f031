// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesPanel.h"

#include "AtomicFile.h"
#include "LoadFeedback.h"
#include "ProductError.h"
#include "ProductTime.h"
#include "Utils.h"

#include <QChart>
#include <QCursor>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QTimeZone>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace quorin {

namespace {

constexpr double MsPerDay = 86400000.0;
constexpr std::size_t FewPoints = 12;
constexpr qint64 MaxTimeTicks = 8;
constexpr int PlotIntervalMs = 150;

// The axis shows its times in local time; a product's times are UTC. The
// x of a time is the local moment that reads as the UTC one, so that the
// axis prints the product's own dates wherever the viewer runs.
double AxisTime(std::int64_t seconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return double(QDateTime(utc.date(), utc.time()).toMSecsSinceEpoch());
}

// The middle of a product's period: where its value stands on the axis.
double MiddleTime(const TTimeCoverage& time)
{
    return AxisTime(time.Start + (time.End - time.Start) / 2);
}

bool Plotted(const TSeriesValue& value, bool logarithmic)
{
    return value.Value && std::isfinite(*value.Value) && (!logarithmic || *value.Value > 0);
}

// Runs of values with no missing one between them: a gap in the series, a
// missing value or a product that could not be read, is a gap in the line,
// never a line drawn across it.
std::vector<std::vector<QPointF>> Segments(const TPointSeries& series, bool logarithmic)
{
    // Every place of the series on the time axis, the failures' among the
    // values'; a failure at the time of a value comes first, so that the
    // line breaks before it.
    struct TPlace {
        double Time;
        std::optional<double> Value;
    };
    std::vector<TPlace> places;
    for (const TSeriesFailure& failure : series.Failures)
        places.push_back({MiddleTime(failure.Time), std::nullopt});
    for (const TSeriesValue& value : series.Values)
        places.push_back({MiddleTime(value.Entry.Time),
                          Plotted(value, logarithmic) ? std::optional<double>(*value.Value) : std::nullopt});
    std::stable_sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) { return a.Time < b.Time; });
    std::vector<std::vector<QPointF>> segments;
    bool open = false;
    for (const TPlace& place : places) {
        if (!place.Value) {
            open = false;
            continue;
        }
        if (!open)
            segments.emplace_back();
        open = true;
        segments.back().emplace_back(place.Time, *place.Value);
    }
    return segments;
}

QString AxisTitle(const TSeriesRequest& request)
{
    QString title = QString::fromStdString(request.Variable);
    if (!request.Units.empty())
        title += " (" + QString::fromStdString(request.Units) + ")";
    return title;
}

// From the first start to the last end of the products read, widened to
// midnights with a tick every whole number of days, so that each date
// labels its own midnight; products shorter than a day get the times too.
void FitTimeAxis(QDateTimeAxis& axis, const std::vector<TSeriesValue>& values)
{
    if (values.empty()) {
        const QDateTime now = QDateTime::currentDateTime();
        axis.setRange(now.addDays(-1), now);
        return;
    }
    double first = AxisTime(values.front().Entry.Time.Start), last = AxisTime(values.front().Entry.Time.End);
    for (const TSeriesValue& value : values) {
        first = std::min(first, AxisTime(value.Entry.Time.Start));
        last = std::max(last, AxisTime(value.Entry.Time.End));
    }
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(first));
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(qint64(last));
    const qint64 days = from.date().daysTo(to.date()) + 1;
    if (last - first < MsPerDay / 2) {
        const double room = std::max(last - first, MsPerDay / 24) * 0.05;
        axis.setRange(QDateTime::fromMSecsSinceEpoch(qint64(first - room)),
                      QDateTime::fromMSecsSinceEpoch(qint64(last + room)));
        axis.setTickCount(5);
        axis.setFormat("yyyy-MM-dd hh:mm");
        return;
    }
    // At most seven spans of whole days between ticks.
    const qint64 step = (days + MaxTimeTicks - 2) / (MaxTimeTicks - 1);
    const qint64 ticks = (days + step - 1) / step;
    axis.setRange(from.date().startOfDay(), from.date().addDays(ticks * step).startOfDay());
    axis.setTickCount(int(ticks) + 1);
    axis.setFormat("yyyy-MM-dd");
}

// A logarithmic axis labels only its powers of ten: it spans whole decades,
// so that at least two labels show. A linear one leaves some room about the
// values.
void FitValueAxis(QAbstractAxis& axis, const std::vector<TSeriesValue>& values, bool logarithmic)
{
    double low = 0, high = 0;
    bool any = false;
    for (const TSeriesValue& value : values)
        if (Plotted(value, logarithmic)) {
            low = any ? std::min(low, double(*value.Value)) : *value.Value;
            high = any ? std::max(high, double(*value.Value)) : *value.Value;
            any = true;
        }
    if (logarithmic) {
        const double bottom = any ? std::pow(10.0, std::floor(std::log10(low))) : 0.01;
        double top = any ? std::pow(10.0, std::ceil(std::log10(high))) : 10;
        if (top <= bottom)
            top = bottom * 10;
        // A hair wider, so that rounding in the axis's logarithms never
        // drops the label of an end.
        axis.setRange(bottom * (1 - 1e-9), top * (1 + 1e-9));
        return;
    }
    if (!any)
        return axis.setRange(0.0, 1.0);
    const double margin = std::max((high - low) * 0.08, std::max(std::fabs(high) * 0.05, 1e-6));
    axis.setRange(low - margin, high + margin);
}

// "2003-01-02: 0.25 mg m^-3": the point under the pointer.
QString PointTip(const QPointF& point, const TSeriesRequest& request)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(point.x())).toString("yyyy-MM-dd hh:mm") + ": " +
           QString::number(point.y(), 'g', 6) + (request.Units.empty() ? "" : " " + QString::fromStdString(request.Units));
}

QString FailureText(const std::string& path, const std::string& message, const std::string& reason)
{
    QString text = QString::fromStdString(message);
    if (!QString::fromStdString(message).contains(QString::fromStdString(path)))
        text = QString::fromStdString(path) + ": " + text;
    if (!reason.empty())
        text += " (" + QString::fromStdString(reason) + ")";
    return text;
}

QString SuggestedName(const TSeriesRequest& request)
{
    QString point = PointText(request.Latitude, request.Longitude, 2);
    point.remove(' ').replace(',', '_');
    return "series_" + point + ".csv";
}

} // namespace

QString PointText(double latitude, double longitude, int decimals)
{
    const auto magnitude = [decimals](double value) {
        return QString::fromStdString(FormatFixed(std::fabs(static_cast<long double>(value)), decimals));
    };
    return magnitude(latitude) + (latitude >= 0 ? " N, " : " S, ") + magnitude(longitude) +
           (longitude >= 0 ? " E" : " W");
}

// Answers the reading's questions from the reading's thread: a cancel from
// the panel, the decompression's share of the product being read.
class SeriesPanel::TWorkerFeedback : public TLoadFeedback {
public:
    TWorkerFeedback(const TJob& job, std::function<void(double)> progress) : FJob(job), FProgress(std::move(progress))
    {
    }
    bool Cancelled() const override { return FJob.Cancelled(); }
    void Progress(double fraction) override { FProgress(fraction); }
    // Failures come back in the series; these are the problems that did not
    // stop a product (bytes after a .bz2's data).
    void ShowMessage(const std::string& text) override { Notices.emplace_back(text, std::string()); }
    void ShowProblem(const std::string& text, const std::string& reason) override { Notices.emplace_back(text, reason); }

    std::vector<std::pair<std::string, std::string>> Notices;

private:
    const TJob& FJob;
    std::function<void(double)> FProgress;
};

SeriesPanel::SeriesPanel(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Series at Point");
    AskSaveFile = [this](const QString& suggestion) {
        return QFileDialog::getSaveFileName(this, "Save Series As", suggestion, "CSV files (*.csv)");
    };
    ShowMessageBox = [this](const QString& text, const QString& reason) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box.setInformativeText(reason);
        box.exec();
    };

    LabelPoint = new QLabel;
    QFont bold = LabelPoint->font();
    bold.setBold(true);
    LabelPoint->setFont(bold);
    LabelCell = new QLabel;
    LabelStatus = new QLabel;
    ProgressRead = new QProgressBar;
    ProgressRead->setRange(0, 1000);
    ProgressRead->setTextVisible(false);
    ButtonCancel = new QPushButton("Cancel");
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { Cancel(); });

    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    ChartDisplay = new QChartView(chart);
    ChartDisplay->setRenderHint(QPainter::Antialiasing);
    ChartDisplay->setMinimumSize(560, 300);

    FPlotTimer.setSingleShot(true);
    FPlotTimer.setInterval(PlotIntervalMs);
    connect(&FPlotTimer, &QTimer::timeout, this, [this] {
        ShowCell();
        Plot();
    });

    ListFailures = new QListWidget;
    ListFailures->setMaximumHeight(90);
    ListFailures->hide();

    ButtonSave = new QPushButton("Save CSV...");
    ButtonSave->setEnabled(false);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { AskAndSave(); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(ButtonSave, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* progress = new QHBoxLayout;
    progress->addWidget(LabelStatus, 1);
    progress->addWidget(ProgressRead, 1);
    progress->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelPoint);
    layout->addWidget(LabelCell);
    layout->addWidget(ChartDisplay, 1);
    layout->addLayout(progress);
    layout->addWidget(ListFailures);
    layout->addWidget(buttons);
    resize(720, 460);
}

SeriesPanel::~SeriesPanel() = default;

void SeriesPanel::Start(TSeriesRequest request)
{
    FRequest = std::move(request);
    FSeries = {};
    FNotices.clear();
    FPlotTimer.stop();
    FWasCancelled = false;
    TJob::TEvents events;
    events.Finished = [this](const TJob& job) {
        QMetaObject::invokeMethod(this, [this, id = job.Id()] { Finished(id); }, Qt::QueuedConnection);
    };
    // The reading has its own copy of the request: the panel's may be
    // replaced while it still runs.
    FJobs.Replace(std::make_unique<TJob>([this, request = FRequest](TJob& job) { Run(job, request); },
                                         std::move(events), StartThread));
    LabelPoint->setText("Series at " + PointText(FRequest.Latitude, FRequest.Longitude, 2));
    ShowCell();
    ShowFailures();
    Plot();
    ShowReading(0, 0);
}

void SeriesPanel::Cancel()
{
    if (TJob* job = FJobs.Current())
        job->Cancel();
}

// One product at a time, so that each value shows as it arrives and a
// cancel takes effect between products as well as within one.
void SeriesPanel::Run(TJob& job, const TSeriesRequest& request)
{
    for (std::size_t i = 0; i < request.Sequence.Entries.size(); ++i)
        if (job.Cancelled() || !ReadProduct(job, request, i))
            throw ELoadCancelled();
}

// On the reading's thread: the product's value, or its failure, handed to
// the panel; false when the reading was cancelled.
bool SeriesPanel::ReadProduct(TJob& job, const TSeriesRequest& request, std::size_t index)
{
    int lastPermille = -1;
    TWorkerFeedback feedback(job, [this, id = job.Id(), index, &lastPermille](double fraction) {
        const int permille = int(fraction * 1000);
        if (permille == std::exchange(lastPermille, permille))
            return;
        QMetaObject::invokeMethod(
            this, [this, id, index, fraction] { Arrived(id, {}, {}, index, fraction); }, Qt::QueuedConnection);
    });
    const TSequenceEntry& entry = request.Sequence.Entries[index];
    TPointSeries part;
    try {
        part = ReadPointSeries(TProductSequence{{entry}, {}, {}}, request.Latitude, request.Longitude, feedback);
    } catch (const ELoadCancelled&) {
        return false;
    } catch (const std::exception& error) {
        part.Failures.push_back({entry.Path, error.what(), ReasonOf(error), entry.Time});
    }
    QMetaObject::invokeMethod(
        this,
        [this, id = job.Id(), part = std::move(part), notices = std::move(feedback.Notices),
         done = index + 1]() mutable { Arrived(id, std::move(part), std::move(notices), done, 0); },
        Qt::QueuedConnection);
    return true;
}

void SeriesPanel::Arrived(std::uint64_t job, TPointSeries part, TNotices notices, std::size_t done,
                          double fraction)
{
    if (!FJobs.IsCurrent(job))
        return;
    const bool values = !part.Values.empty(), failures = !part.Failures.empty() || !notices.empty();
    std::move(notices.begin(), notices.end(), std::back_inserter(FNotices));
    std::move(part.Values.begin(), part.Values.end(), std::back_inserter(FSeries.Values));
    std::move(part.Failures.begin(), part.Failures.end(), std::back_inserter(FSeries.Failures));
    // The chart is drawn afresh at a modest rate while values arrive, not
    // for each: a long sequence would cost a drawing per product.
    if (values && !FPlotTimer.isActive())
        FPlotTimer.start();
    if (failures)
        ShowFailures();
    ShowReading(done, fraction);
}

void SeriesPanel::Finished(std::uint64_t id)
{
    const std::unique_ptr<TJob> job = FJobs.Take(id);
    if (!job)
        return; // a reading replaced since: what it brings is stale
    // Nothing but a cancel stops a reading: a product that fails is listed.
    const bool cancelled = job->WasCancelled();
    FWasCancelled = cancelled;
    FPlotTimer.stop();
    ShowCell();
    Plot();
    const std::size_t total = FRequest.Sequence.Entries.size();
    const std::size_t read = FSeries.Values.size() + FSeries.Failures.size();
    const auto missing = std::count_if(FSeries.Values.begin(), FSeries.Values.end(),
                                       [](const TSeriesValue& value) { return !value.Value; });
    QString status = cancelled ? QString("Cancelled after %1 of %2 products").arg(read).arg(total)
                               : QString("%1 of %2 products read").arg(read).arg(total);
    status += QString(": %1 values, %2 missing").arg(qsizetype(FSeries.Values.size()) - missing).arg(missing);
    if (!FSeries.Failures.empty())
        status += QString(", %1 failed").arg(FSeries.Failures.size());
    LabelStatus->setText(status);
    ProgressRead->hide();
    ButtonCancel->hide();
    ButtonSave->setEnabled(!FSeries.Values.empty());
}

void SeriesPanel::ShowReading(std::size_t done, double fraction)
{
    const std::size_t total = FRequest.Sequence.Entries.size();
    LabelStatus->setText(QString("Reading product %1 of %2...").arg(std::min(done + 1, total)).arg(total));
    ProgressRead->setValue(total ? int(1000 * (double(done) + fraction) / double(total)) : 0);
    ProgressRead->show();
    ButtonCancel->show();
    ButtonSave->setEnabled(false);
}

void SeriesPanel::ShowCell()
{
    std::optional<std::pair<double, double>> centre;
    bool differ = false;
    for (const TSeriesValue& value : FSeries.Values) {
        if (!std::isfinite(value.CellLatitude) || !std::isfinite(value.CellLongitude))
            continue;
        const std::pair<double, double> here{value.CellLatitude, value.CellLongitude};
        if (centre && *centre != here)
            differ = true;
        if (!centre)
            centre = here;
    }
    if (!centre)
        LabelCell->setText(Reading() ? QString() : "No product holds a cell at the point");
    else if (differ)
        LabelCell->setText("Cell centres differ between the products' grids; the CSV names each");
    else
        LabelCell->setText("Cell centre " + PointText(centre->first, centre->second, 4));
}

void SeriesPanel::ShowFailures()
{
    ListFailures->clear();
    for (const TSequenceProblem& problem : FRequest.Sequence.Problems)
        ListFailures->addItem(FailureText(problem.Path, problem.Message, problem.Reason));
    for (const TSeriesFailure& failure : FSeries.Failures)
        ListFailures->addItem(FailureText(failure.Path, failure.Message, failure.Reason));
    for (const auto& [text, reason] : FNotices)
        ListFailures->addItem(QString::fromStdString(text) +
                              (reason.empty() ? QString() : " (" + QString::fromStdString(reason) + ")"));
    // Files passed over for a plain reason, after those that failed.
    for (const std::string& note : FRequest.Sequence.Notes)
        ListFailures->addItem(QString::fromStdString(note));
    ListFailures->setVisible(ListFailures->count() > 0);
}

void SeriesPanel::Plot()
{
    QChart* chart = ChartDisplay->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis), delete axis;

    const std::vector<TSeriesValue>& values = FSeries.Values;
    const bool logarithmic = FRequest.Logarithmic &&
                             std::all_of(values.begin(), values.end(), [](const TSeriesValue& value) {
                                 return !value.Value || !std::isfinite(*value.Value) || *value.Value > 0;
                             });
    auto* time = new QDateTimeAxis;
    time->setTitleText("Time (UTC)");
    QAbstractAxis* valueAxis = nullptr;
    if (logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setLabelFormat("%g");
        axis->setMinorTickCount(-1);
        valueAxis = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setLabelFormat("%g");
        valueAxis = axis;
    }
    valueAxis->setTitleText(AxisTitle(FRequest));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);

    FitTimeAxis(*time, values);
    FitValueAxis(*valueAxis, values, logarithmic);

    const QColor colour(0x1f, 0x5f, 0xa8);
    const std::vector<std::vector<QPointF>> segments = Segments(FSeries, logarithmic);
    std::size_t plotted = 0;
    for (const std::vector<QPointF>& points : segments)
        plotted += points.size();
    for (const std::vector<QPointF>& points : segments) {
        auto* line = new QLineSeries;
        // A few points carry their values; many would hide each other.
        line->setPointLabelsVisible(plotted <= FewPoints);
        line->setPointLabelsFormat("@yPoint");
        line->setPointLabelsClipping(false);
        line->setPen(QPen(colour, 2));
        line->setColor(colour);
        line->setPointsVisible(true);
        line->setMarkerSize(7);
        for (const QPointF& point : points)
            line->append(point);
        chart->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(valueAxis);
        connect(line, &QLineSeries::hovered, this, [this](const QPointF& point, bool over) {
            if (over)
                QToolTip::showText(QCursor::pos(), PointTip(point, FRequest), ChartDisplay);
            else
                QToolTip::hideText();
        });
    }
}

void SeriesPanel::SaveCsv(const QString& fileName) const
{
    std::ostringstream text;
    WritePointSeriesCsv(FSeries, text);
    const std::string bytes = text.str();
    TAtomicFile file(QFile::encodeName(fileName).toStdString());
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

void SeriesPanel::AskAndSave()
{
    const QString suggestion = (Folder.isEmpty() ? QString() : Folder + "/") + SuggestedName(FRequest);
    QString file = AskSaveFile(suggestion);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += ".csv";
    try {
        SaveCsv(file);
        Folder = QFileInfo(file).absolutePath();
        LabelStatus->setText("Saved " + QFileInfo(file).fileName());
        LabelStatus->setToolTip(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromStdString(error.what()), QString::fromStdString(ReasonOf(error)));
    }
}

void SeriesPanel::hideEvent(QHideEvent* event)
{
    // Closed, not minimised: nobody watches the reading any more.
    if (!event->spontaneous())
        Cancel();
    QDialog::hideEvent(event);
}

} // namespace quorin
