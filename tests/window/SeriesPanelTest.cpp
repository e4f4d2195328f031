// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicFile.h"
#include "NetCdfFixture.h"
#include "PointSeries.h"
#include "ProductFixture.h"
#include "SeriesPanel.h"
#include "TempDir.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace quorin;
namespace nf = ncfixture;

namespace {

constexpr double Fill = -32767;
const double NaN = std::numeric_limits<double>::quiet_NaN();
// A day whose product cannot be read at all.
const double Unreadable = -std::numeric_limits<double>::infinity();
// The point lies in the first cell of every product's 2 x 4 global grid.
constexpr double PointLat = 50, PointLon = -150;

// A 2 x 4 global chlor_a product of one day of January 2003 whose first
// cell (45 N, 135 W) holds `atPoint` (NaN: the fill value).
std::string WriteDay(const TempDir& dir, int day, double atPoint)
{
    char name[64], start[32], end[32];
    std::snprintf(name, sizeof name, "day%02d.nc", day);
    std::snprintf(start, sizeof start, "2003-01-%02dT00:00:00Z", day);
    std::snprintf(end, sizeof end, "2003-01-%02dT23:59:59Z", day);
    if (atPoint == Unreadable) {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << "not a product";
        return path;
    }
    const std::vector<double> values = {std::isnan(atPoint) ? Fill : atPoint, 1, 2, 3, 4, 5, 6, 7};
    nf::File file = nf::Grid(2, 4, {"chlor_a", NC_FLOAT, {}, values, {nf::Number("_FillValue", NC_FLOAT, {Fill})}});
    file.Globals = {nf::Text("time_coverage_start", start), nf::Text("time_coverage_end", end)};
    const std::string path = dir.File(name);
    nf::Write(path, file);
    return path;
}

std::int64_t DayStart(int day)
{
    return 1041379200 + std::int64_t(day - 1) * 86400; // 2003-01-01T00:00:00Z
}

TProductSequence Sequence(const std::vector<std::string>& paths)
{
    TProductSequence sequence;
    for (std::size_t i = 0; i < paths.size(); ++i)
        sequence.Entries.push_back({paths[i], {DayStart(int(i) + 1), DayStart(int(i) + 1) + 86399}, "chlor_a"});
    return sequence;
}

TSeriesRequest Request(TProductSequence sequence, bool logarithmic = true)
{
    TSeriesRequest request;
    request.Sequence = std::move(sequence);
    request.Latitude = PointLat;
    request.Longitude = PointLon;
    request.Variable = "chlor_a";
    request.Units = "mg m^-3";
    request.Logarithmic = logarithmic;
    return request;
}

void WaitForReading(const SeriesPanel& panel)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Reading(); }, 60000));
}

// The lines of the chart, each as the values of its points.
std::vector<std::vector<double>> Lines(const SeriesPanel& panel)
{
    std::vector<std::vector<double>> lines;
    for (QAbstractSeries* series : panel.ChartDisplay->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            lines.emplace_back();
            for (const QPointF& point : line->points())
                lines.back().push_back(point.y());
        }
    return lines;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Each run of values with none missing between them is a line of its own:
// the chart never draws across a gap. A logarithmic variable keeps its
// logarithmic axis only while every value can stand on one.
TEST(SeriesPanel, MissingValuesBreakTheLineIntoSegments)
{
    struct Case {
        const char* name;
        std::vector<double> atPoint; // one a day; NaN: the cell holds no value
        bool logarithmic;
        std::vector<std::vector<double>> lines;
        bool logAxis;
    };
    const std::vector<Case> cases = {
        {"no gap", {0.5, 1.5, 2.5}, true, {{0.5, 1.5, 2.5}}, true},
        {"gap in the middle", {0.5, NaN, 2.5}, true, {{0.5}, {2.5}}, true},
        {"gap at the start", {NaN, 1.5, 2.5}, true, {{1.5, 2.5}}, true},
        {"gap at the end", {0.5, 1.5, NaN}, true, {{0.5, 1.5}}, true},
        {"nothing but gaps", {NaN, NaN, NaN}, true, {}, true},
        {"two gaps", {0.5, NaN, 2.5, NaN, 4.5}, true, {{0.5}, {2.5}, {4.5}}, true},
        {"a product that cannot be read", {0.5, 1.5, Unreadable, 3.5}, true, {{0.5, 1.5}, {3.5}}, true},
        {"zero on a logarithmic variable", {0.5, 0, 2.5}, true, {{0.5, 0, 2.5}}, false},
        {"linear variable", {-1.5, NaN, 2.5}, false, {{-1.5}, {2.5}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> paths;
        for (std::size_t day = 0; day < c.atPoint.size(); ++day)
            paths.push_back(WriteDay(dir, int(day) + 1, c.atPoint[day]));
        SeriesPanel panel;
        panel.Start(Request(Sequence(paths), c.logarithmic));
        WaitForReading(panel);
        EXPECT_FALSE(panel.Cancelled());
        EXPECT_EQ(panel.Series().Values.size() + panel.Series().Failures.size(), c.atPoint.size())
            << "a missing value keeps its place";
        EXPECT_EQ(Lines(panel), c.lines);
        const auto axes = panel.ChartDisplay->chart()->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_EQ(qobject_cast<QLogValueAxis*>(axes[0]) != nullptr, c.logAxis);
        if (auto* log = qobject_cast<QLogValueAxis*>(axes[0])) {
            // Labels stand at powers of ten only: the axis spans whole decades.
            EXPECT_NEAR(std::log10(log->min()), std::round(std::log10(log->min())), 1e-6);
            EXPECT_NEAR(std::log10(log->max()), std::round(std::log10(log->max())), 1e-6);
            EXPECT_GT(log->max(), log->min());
            for (const auto& line : c.lines)
                for (double value : line) {
                    EXPECT_GE(value, log->min());
                    EXPECT_LE(value, log->max());
                }
        }
        EXPECT_EQ(axes[0]->titleText(), "chlor_a (mg m^-3)");
        EXPECT_EQ(panel.ChartDisplay->chart()->axes(Qt::Horizontal).size(), 1);
        EXPECT_TRUE(panel.ButtonSave->isEnabled());
    }
}

// The points stand at the middle of each product's period, and the time
// axis prints the products' UTC dates wherever the viewer runs.
TEST(SeriesPanel, PointsStandAtTheMiddleOfEachPeriodOnADateAxis)
{
    TempDir dir;
    const std::vector<std::string> paths = {WriteDay(dir, 1, 0.5), WriteDay(dir, 2, 1.5)};
    SeriesPanel panel;
    panel.Start(Request(Sequence(paths)));
    WaitForReading(panel);
    const auto lines = panel.ChartDisplay->chart()->series();
    ASSERT_EQ(lines.size(), 1);
    const QList<QPointF> points = static_cast<QLineSeries*>(lines[0])->points();
    ASSERT_EQ(points.size(), 2);
    auto* axis = qobject_cast<QDateTimeAxis*>(panel.ChartDisplay->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    for (int day = 0; day < 2; ++day) {
        SCOPED_TRACE(day);
        const QDateTime shown = QDateTime::fromMSecsSinceEpoch(qint64(points[day].x()));
        EXPECT_EQ(shown.toString(axis->format()), QString("2003-01-0%1").arg(day + 1));
        EXPECT_EQ(shown.time(), QTime(11, 59, 59));
    }
    // The axis holds both products' whole periods.
    EXPECT_LE(axis->min(), QDateTime(QDate(2003, 1, 1), QTime(0, 0)));
    EXPECT_GE(axis->max(), QDateTime(QDate(2003, 1, 2), QTime(23, 59, 59)));
    // Ticks at midnights, so that each date labels its own day.
    EXPECT_EQ(axis->min().time(), QTime(0, 0));
    EXPECT_EQ(axis->max().time(), QTime(0, 0));
    EXPECT_EQ(axis->min().daysTo(axis->max()) % (axis->tickCount() - 1), 0);
}

// The panel names the point and the cell that holds it, lists each product
// that failed with its reason, and saves exactly the CSV the series gives
// when read in one go.
TEST(SeriesPanel, NamesThePointListsFailuresAndSavesTheSeriesCsv)
{
    TempDir dir;
    const std::string damaged = dir.File("damaged.nc");
    std::ofstream(damaged, std::ios::binary) << std::string("CDF\x01", 4) << std::string(100, 'x');
    TProductSequence sequence = Sequence({WriteDay(dir, 1, 0.5), WriteDay(dir, 2, NaN), damaged, WriteDay(dir, 4, 4.5)});
    sequence.Problems.push_back({dir.File("gone.nc"), "Cannot open gone.nc", "No such file or directory"});
    sequence.Notes.push_back("sst.nc: variable sst, not chlor_a");

    SeriesPanel panel;
    QStringList messages, suggestions;
    QString answer;
    panel.ShowMessageBox = [&](const QString& text, const QString& reason) { messages << text + " | " + reason; };
    panel.AskSaveFile = [&](const QString& suggestion) {
        suggestions << suggestion;
        return answer;
    };
    panel.Folder = QString::fromStdString(dir.Path().string());
    panel.Start(Request(sequence));
    WaitForReading(panel);

    EXPECT_EQ(panel.LabelPoint->text(), "Series at 50.00 N, 150.00 W");
    EXPECT_EQ(panel.LabelCell->text(), "Cell centre 45.0000 N, 135.0000 W");
    ASSERT_EQ(panel.ListFailures->count(), 3);
    EXPECT_TRUE(panel.ListFailures->item(0)->text().contains("gone.nc"));
    EXPECT_TRUE(panel.ListFailures->item(0)->text().contains("No such file or directory"));
    EXPECT_TRUE(panel.ListFailures->item(1)->text().contains("damaged.nc"));
    EXPECT_EQ(panel.ListFailures->item(2)->text(), "sst.nc: variable sst, not chlor_a");
    EXPECT_TRUE(panel.LabelStatus->text().contains("4 of 4 products read")) << panel.LabelStatus->text().toStdString();
    EXPECT_EQ(Lines(panel), (std::vector<std::vector<double>>{{0.5}, {4.5}}))
        << "the missing value and the failed product each break the line";

    RecordingFeedback feedback;
    std::ostringstream expected;
    WritePointSeriesCsv(ReadPointSeries(sequence, PointLat, PointLon, feedback), expected);
    ASSERT_NE(expected.str().find("day02.nc,45,-135,\n"), std::string::npos) << expected.str();

    struct Case {
        const char* name;
        QString answer;
        std::string written; // "" when nothing is
        bool refused;
    };
    const std::vector<Case> cases = {
        {"the dialog cancelled", "", "", false},
        {"a name with its suffix", QString::fromStdString(dir.File("a.csv")), dir.File("a.csv"), false},
        {"a name without one", QString::fromStdString(dir.File("b")), dir.File("b.csv"), false},
        {"a folder that does not exist", QString::fromStdString(dir.File("none/c.csv")), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        suggestions.clear();
        answer = c.answer;
        panel.ButtonSave->click();
        ASSERT_EQ(suggestions.size(), 1);
        EXPECT_TRUE(suggestions[0].endsWith("series_50.00N_150.00W.csv")) << suggestions[0].toStdString();
        if (!c.written.empty()) {
            EXPECT_EQ(ReadWholeFile(c.written), expected.str());
            EXPECT_EQ(panel.LabelStatus->text().toStdString(),
                      "Saved " + std::filesystem::path(c.written).filename().string());
        }
        EXPECT_EQ(messages.size(), c.refused ? 1 : 0);
        if (c.refused && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].contains("none/c.csv")) << messages[0].toStdString();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("none")));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "no temporary left: " << entry.path();
}

// A cancel, closing the panel or a new point stop the reading between
// products: what was read stays, the rest is never read.
TEST(SeriesPanel, ACancelStopsTheReading)
{
    TempDir dir;
    const std::string path = WriteDay(dir, 1, 0.5);
    // Far more products than are read before the cancel arrives.
    const std::vector<std::string> many(2000, path);
    const std::string other = WriteDay(dir, 2, 7.5);

    struct Case {
        const char* name;
        std::function<void(SeriesPanel&)> stop;
        std::size_t values; // 0: fewer than the sequence holds
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"the cancel button", [](SeriesPanel& panel) { panel.ButtonCancel->click(); }, 0, true},
        {"closing the panel", [](SeriesPanel& panel) { panel.close(); }, 0, true},
        {"another point", [&](SeriesPanel& panel) { panel.Start(Request(Sequence({other}))); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesPanel panel;
        panel.show();
        panel.Start(Request(Sequence(many)));
        EXPECT_TRUE(panel.Reading());
        EXPECT_TRUE(panel.ButtonCancel->isVisible());
        c.stop(panel);
        WaitForReading(panel);
        QTest::qWait(20); // anything the old reading still had queued
        EXPECT_EQ(panel.Cancelled(), c.cancelled);
        if (c.values == 0) {
            EXPECT_LT(panel.Series().Values.size(), many.size());
            EXPECT_TRUE(panel.LabelStatus->text().startsWith("Cancelled after")) << panel.LabelStatus->text().toStdString();
        } else {
            ASSERT_EQ(panel.Series().Values.size(), c.values);
            EXPECT_EQ(panel.Series().Values[0].Entry.Path, other);
            EXPECT_EQ(Lines(panel), (std::vector<std::vector<double>>{{7.5}}));
        }
    }
}
