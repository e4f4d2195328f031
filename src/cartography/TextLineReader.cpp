// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"
#include "TextFileLines.h"
#include "Utils.h"
#include "ZelCartography.h"

#include <vector>

namespace quorin {

// A text line file holds one vertex per line, longitude, tab, latitude; lines
// of at most four characters separate the polylines.
namespace {

constexpr qsizetype LongestSeparator = 4;
constexpr qsizetype LatitudeWindow = 999;

// The polyline being read: its segment with the box so far, and its vertices.
struct TTextRun {
    std::unique_ptr<TLineSegment> Segment;
    std::vector<TLonLat> Points;

    void Start()
    {
        Segment = std::make_unique<TLineSegment>();
        Segment->SegmentType = 1;
        Points.clear();
    }

    // A data line without a tab or with a part that is no number gives no
    // vertex, yet still belongs to the run.
    void AddDataLine(QStringView line, QStringView separator)
    {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0)
            return;
        const QStringView latText = TrimBlanks(line.sliced(tab + 1).first(std::min(LatitudeWindow, line.size() - tab - 1)));
        TLonLat point;
        if (!TryDecimalToSingle(line.first(tab), separator, point.Lon) || !TryDecimalToSingle(latText, separator, point.Lat))
            return;
        Segment->IncludeInBox(point.Lon, point.Lat);
        Points.push_back(point);
    }
};

} // namespace

void TCartogList::LoadTextLines(TLineDataStream& stream)
{
    // A full stop always reads as the decimal separator, and so does the
    // user's own separator.
    const QString separator = QString::fromStdString(UserDecimalSeparator());
    TTextRun run;
    // A run that collected no vertex adds nothing.
    auto finishRun = [&] {
        if (run.Points.empty())
            return;
        run.Segment->PointCount = std::int32_t(run.Points.size());
        RaiseMaxPoints(run.Segment->PointCount);
        run.Segment->Points.reset(new TLonLat[run.Points.size()]);
        std::copy(run.Points.begin(), run.Points.end(), run.Segment->Points.get());
        AddSegment(std::move(run.Segment));
        run.Points.clear();
    };

    bool previousWasData = false;
    for (const QString& rawLine : TextFileLines(stream)) {
        const QStringView trimmed = TrimBlanks(rawLine);
        const bool isData = trimmed.size() > LongestSeparator;
        if (!isData) {
            finishRun();
        } else {
            if (!previousWasData)
                run.Start();
            QString line = trimmed.toString();
            line.replace(u'.', separator);
            run.AddDataLine(line, separator);
        }
        previousWasData = isData;
    }
    finishRun();
}

} // namespace quorin
