// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionOverlay.h"

#include "RasterView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

const QColor Halo(20, 20, 20, 200);
const QColor Line(255, 230, 40);
const QColor Band(255, 255, 255);

// Two neighbouring points of an outline this share of the map's larger
// side apart lie on either side of a seam of the projection (the native
// view's antimeridian, a cut of the cone): the line breaks there rather
// than crossing the map.
constexpr double SeamShare = 0.25;

void StrokeWithHalo(QPainter& painter, const QPainterPath& path, const QColor& colour, Qt::PenStyle style)
{
    painter.setPen(QPen(Halo, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(colour, 2, style, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

} // namespace

RegionOverlay::RegionOverlay(QWidget* viewport, RasterView* map) : QWidget(viewport), FMap(map)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(viewport->rect());
    viewport->installEventFilter(this);
    map->installEventFilter(this);
    show();
}

void RegionOverlay::SetOutline(TGeoOutline outline)
{
    FOutline = std::move(outline);
    update();
}

void RegionOverlay::SetBand(QRect band)
{
    FBand = band.normalized();
    update();
}

void RegionOverlay::SetPolygon(std::vector<QPoint> corners, std::optional<QPoint> pointer)
{
    FCorners = std::move(corners);
    FPointer = pointer;
    update();
}

void RegionOverlay::paintEvent(QPaintEvent*)
{
    if (FOutline.empty() && FBand.isEmpty() && FCorners.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(QRect(FMap->pos(), FMap->size()) & rect());
    painter.translate(FMap->pos());
    PaintOutline(painter);
    if (!FBand.isEmpty()) {
        QPainterPath path;
        path.addRect(QRectF(FBand));
        StrokeWithHalo(painter, path, Band, Qt::DashLine);
    }
    if (!FCorners.empty()) {
        QPainterPath path(FCorners.front());
        for (std::size_t k = 1; k < FCorners.size(); ++k)
            path.lineTo(FCorners[k]);
        if (FPointer)
            path.lineTo(*FPointer);
        StrokeWithHalo(painter, path, Band, Qt::DashLine);
        painter.setPen(QPen(Halo, 1));
        painter.setBrush(Line);
        for (const QPoint& corner : FCorners)
            painter.drawEllipse(QPointF(corner), 3.5, 3.5);
    }
}

void RegionOverlay::PaintOutline(QPainter& painter)
{
    if (FOutline.empty() || !Project)
        return;
    const double seam = SeamShare * std::max(FMap->width(), FMap->height());
    QPainterPath path;
    for (const std::vector<TGeoPoint>& line : FOutline) {
        std::optional<QPointF> last;
        for (const TGeoPoint& place : line) {
            const std::optional<QPointF> here = Project(place.Lat, place.Lon);
            if (here && last && std::hypot(here->x() - last->x(), here->y() - last->y()) < seam)
                path.lineTo(*here);
            else if (here)
                path.moveTo(*here);
            last = here;
        }
    }
    StrokeWithHalo(painter, path, Line, Qt::SolidLine);
}

bool RegionOverlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && type == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The map moves as it scrolls and resizes as it zooms; a repaint of the
    // map (a turn, another view) repaints what lies over it anyway.
    if (type == QEvent::Move || type == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorin
