// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"
#include "TextFileLines.h"
#include "ZelCartography.h"

#include <vector>

namespace quorin {

// Track files are scanned line by line, not parsed as XML: a track segment and
// each of its points are recognised only when written one element per line.
namespace {

// The attribute values are at most this long, closing quote included.
constexpr qsizetype ValueWindow = 99;

// The lines of the file, fetched trimmed and with ASCII letters in lower case
// so that markup matches in any letter case.
class TGpxLineCursor {
public:
    explicit TGpxLineCursor(std::vector<QString> lines) : FLines(std::move(lines)) {}

    bool AtEnd() const { return FEnd; }
    const QString& Current() const { return FCurrent; }

    // False when no line is left.
    bool Fetch()
    {
        if (FNext >= FLines.size())
            return false;
        FCurrent = TrimBlanks(FLines[FNext]).toString();
        for (QChar& c : FCurrent)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        ++FNext;
        FEnd = FNext >= FLines.size();
        return true;
    }

private:
    std::vector<QString> FLines;
    std::size_t FNext = 0;
    bool FEnd = false;
    QString FCurrent;
};

// The text between the quotes of an attribute opened by opening (which ends
// with its quote), or false.
bool AttributeValue(const QString& line, QStringView opening, QStringView& value)
{
    const qsizetype at = line.indexOf(opening);
    if (at < 0)
        return false;
    const QStringView window = QStringView(line).sliced(at + opening.size()).first(
        std::min(ValueWindow, line.size() - at - opening.size()));
    const qsizetype close = window.indexOf(u'"');
    if (close < 0)
        return false;
    value = window.first(close);
    return true;
}

// Track points carry their position as lat and lon attributes, in either order.
bool TrackPoint(const QString& line, TLonLat& point)
{
    if (!line.contains(u"<trkpt "))
        return false;
    QStringView latText, lonText;
    if (!AttributeValue(line, u"lat=\"", latText) || !AttributeValue(line, u"lon=\"", lonText))
        return false;
    // Track files always write a full stop, whatever the user's locale.
    return TryDecimalToSingle(latText, u".", point.Lat) && TryDecimalToSingle(lonText, u".", point.Lon);
}

// False when the lines run out before the segment's closing tag.
bool ReadTrackSegment(TGpxLineCursor& cursor, std::vector<TLonLat>& points)
{
    do {
        if (!cursor.Fetch())
            return false;
        TLonLat point;
        if (TrackPoint(cursor.Current(), point))
            points.push_back(point);
    } while (cursor.Current() != u"</trkseg>");
    return true;
}

std::unique_ptr<TLineSegment> TrackSegment(const std::vector<TLonLat>& points)
{
    auto segment = std::make_unique<TLineSegment>();
    segment->PointCount = std::int32_t(points.size());
    segment->SegmentType = 1;
    segment->Points.reset(new TLonLat[points.size()]);
    for (std::size_t i = 0; i < points.size(); ++i) {
        segment->Points[i] = points[i];
        segment->IncludeInBox(points[i].Lon, points[i].Lat);
    }
    segment->WrapBoxEastOfDateLine();
    return segment;
}

} // namespace

void TCartogList::LoadGpx(TLineDataStream& stream)
{
    TGpxLineCursor cursor(TextFileLines(stream));
    while (!cursor.AtEnd()) {
        bool opened = false;
        while (!opened && cursor.Fetch())
            opened = cursor.Current() == u"<trkseg>";
        if (!opened)
            return;
        std::vector<TLonLat> points;
        // An unfinished last track segment is dropped.
        if (!ReadTrackSegment(cursor, points))
            return;
        if (points.empty())
            continue;
        RaiseMaxPoints(std::int32_t(points.size()));
        AddSegment(TrackSegment(points));
    }
}

} // namespace quorin
