// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"
#include "StreamedXml.h"
#include "ZelCartography.h"

#include <vector>

namespace quorin {

// Track files are read as the XML they are, streamed: markup may be laid out
// in any way, a whole file on one line included. Each track segment (trkseg)
// and each route (rte) becomes one line, of its points in file order.
namespace {

// The points of the line being read: the route or track segment that holds
// them, and how deep the reader is in that element.
class TGpxLines {
public:
    // Elements are known by their local names, whatever namespace prefix the
    // file gives them; nothing inside an extensions element counts, as other
    // vocabularies live there under names of their own choosing.
    void Start(QStringView name)
    {
        if (FExtensions > 0 || name == u"extensions") {
            ++FExtensions;
            return;
        }
        if (FLine != TLine::None) {
            ++FDepth;
            return;
        }
        if (name == u"trkseg")
            FLine = TLine::TrackSegment;
        else if (name == u"rte")
            FLine = TLine::Route;
        FDepth = 0;
    }

    // True when the element that ends closes a line.
    bool End()
    {
        if (FExtensions > 0) {
            --FExtensions;
            return false;
        }
        if (FLine == TLine::None)
            return false;
        if (FDepth > 0) {
            --FDepth;
            return false;
        }
        FLine = TLine::None;
        return true;
    }

    // Whether an element just started is a point of the line being read:
    // a child of a track segment or of a route.
    bool IsPoint(QStringView name) const
    {
        if (FExtensions > 0 || FDepth != 1)
            return false;
        return (FLine == TLine::TrackSegment && name == u"trkpt") || (FLine == TLine::Route && name == u"rtept");
    }

    std::vector<TLonLat> Points;

private:
    enum class TLine { None, TrackSegment, Route };
    TLine FLine = TLine::None;
    int FDepth = 0;      // within the line's element: 1 for its children
    int FExtensions = 0; // within extensions elements
};

// A point's position is in its lat and lon attributes, in either order,
// without a namespace. A point without both, or with a value that is no
// number, is left out and the line goes on without it.
bool PointOf(const QXmlStreamAttributes& attributes, TLonLat& point)
{
    bool lat = false, lon = false;
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (!attribute.namespaceUri().isEmpty())
            continue;
        // Track files always write a full stop, whatever the user's locale.
        if (attribute.name() == u"lat")
            lat = TryDecimalToSingle(attribute.value(), u".", point.Lat);
        else if (attribute.name() == u"lon")
            lon = TryDecimalToSingle(attribute.value(), u".", point.Lon);
    }
    return lat && lon;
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
    TStreamedXml xml(stream);
    TGpxLines lines;
    // Lines already ended stay when the text breaks off or breaks the rules
    // of XML further on; the line it breaks off in is dropped.
    while (xml.Next()) {
        const QXmlStreamReader& reader = xml.Reader();
        if (reader.isStartElement()) {
            lines.Start(reader.name());
            TLonLat point;
            if (lines.IsPoint(reader.name()) && PointOf(reader.attributes(), point))
                lines.Points.push_back(point);
        } else if (reader.isEndElement() && lines.End()) {
            if (!lines.Points.empty()) {
                RaiseMaxPoints(std::int32_t(lines.Points.size()));
                AddSegment(TrackSegment(lines.Points));
            }
            // The capacity goes too: a long line before must not hold its
            // memory while the rest of the file is read.
            std::vector<TLonLat>().swap(lines.Points);
        }
    }
}

} // namespace quorin
