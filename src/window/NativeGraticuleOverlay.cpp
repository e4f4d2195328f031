// SPDX-License-Identifier: GPL-3.0-or-later
#include "NativeGraticuleOverlay.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

constexpr int Step = 30; // degrees between lines, both ways
// The tropics and the polar circles, drawn dotted as on the other views.
constexpr double SpecialLatitudes[] = {66.56083, 23.43917, -23.43917, -66.56083};
// The colours of the graticule on the other views: grey lines, white labels
// with a black halo that keeps them readable over any colour of the map.
const QColor LineColour(0xA0, 0xA0, 0xA0);
const QColor TextColour(Qt::white);
const QColor HaloColour(Qt::black);
constexpr int LabelMargin = 3; // pixels between a label and the map's edge
constexpr int LabelGap = 4;    // pixels kept free around every label

} // namespace

QString GraticuleLabelText(bool meridian, double value)
{
    const long degrees = std::lround(std::fabs(value));
    if (degrees == 0 || (meridian && degrees == 180))
        return QString::number(degrees) + QChar(0x00B0);
    const QChar side = meridian ? (value < 0 ? 'W' : 'E') : (value < 0 ? 'S' : 'N');
    return QString::number(degrees) + QChar(0x00B0) + side;
}

NativeGraticuleOverlay::NativeGraticuleOverlay(QWidget* viewport, QWidget* map) : QWidget(viewport), FMap(map)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(viewport->rect());
    viewport->installEventFilter(this);
    // Scrolling moves the map and zooming resizes it.
    map->installEventFilter(this);
    hide();
}

void NativeGraticuleOverlay::ShowGraticule(bool visible, double west, double east, double north, double south)
{
    FWest = west, FEast = east, FNorth = north, FSouth = south;
    FShown = visible && east > west && north > south;
    setVisible(FShown);
    update();
}

void NativeGraticuleOverlay::KeepClearOf(const QWidget* sibling)
{
    FClear = sibling;
    update();
}

QRectF NativeGraticuleOverlay::MapInSight() const
{
    return QRectF(FMap->geometry()) & QRectF(rect());
}

std::vector<NativeGraticuleOverlay::TLine> NativeGraticuleOverlay::Lines() const
{
    std::vector<TLine> lines;
    if (!FShown)
        return lines;
    const QRectF map = FMap->geometry();
    const QRectF sight = MapInSight();
    if (sight.isEmpty())
        return lines;
    const auto x = [&](double lon) { return map.left() + (lon - FWest) / (FEast - FWest) * map.width(); };
    const auto y = [&](double lat) { return map.top() + (FNorth - lat) / (FNorth - FSouth) * map.height(); };
    // A line on the map's very edge is part of it too.
    const auto inX = [&](double at) { return at >= sight.left() - 0.5 && at <= sight.right() + 0.5; };
    const auto inY = [&](double at) { return at >= sight.top() - 0.5 && at <= sight.bottom() + 0.5; };
    for (int lon = -180; lon <= 180; lon += Step)
        if (lon >= FWest && lon <= FEast && inX(x(lon)))
            lines.push_back({true, false, double(lon), x(lon)});
    for (int lat = -90 + Step; lat < 90; lat += Step)
        if (lat <= FNorth && lat >= FSouth && inY(y(lat)))
            lines.push_back({false, false, double(lat), y(lat)});
    for (const double lat : SpecialLatitudes)
        if (lat <= FNorth && lat >= FSouth && inY(y(lat)))
            lines.push_back({false, true, lat, y(lat)});
    return lines;
}

std::vector<NativeGraticuleOverlay::TLabel> NativeGraticuleOverlay::Labels() const
{
    std::vector<TLabel> labels;
    const QRectF sight = MapInSight();
    const QFontMetrics metrics(font());
    std::vector<QRect> taken;
    if (FClear && FClear->isVisible())
        taken.push_back(FClear->geometry());
    for (const TLine& line : Lines()) {
        if (line.Dotted)
            continue;
        const QString text = GraticuleLabelText(line.Meridian, line.Value);
        const QSize size = metrics.size(Qt::TextSingleLine, text);
        // Meridians are named along the top of the map in sight, parallels
        // along its left side; both within the map and within the view.
        QRect box = line.Meridian ? QRect(int(std::lround(line.At - size.width() / 2.0)),
                                          int(std::ceil(sight.top())) + LabelMargin, size.width(), size.height())
                                  : QRect(int(std::ceil(sight.left())) + LabelMargin,
                                          int(std::lround(line.At - size.height() / 2.0)), size.width(), size.height());
        box.moveLeft(std::clamp(box.left(), int(std::ceil(sight.left())), std::max(int(std::ceil(sight.left())), int(sight.right()) - box.width())));
        box.moveTop(std::clamp(box.top(), int(std::ceil(sight.top())), std::max(int(std::ceil(sight.top())), int(sight.bottom()) - box.height())));
        const QRect guarded = box.adjusted(-LabelGap, -LabelGap, LabelGap, LabelGap);
        bool free = sight.contains(QRectF(box));
        for (const QRect& other : taken)
            free = free && !guarded.intersects(other);
        if (!free)
            continue;
        taken.push_back(box);
        labels.push_back({text, box});
    }
    return labels;
}

void NativeGraticuleOverlay::paintEvent(QPaintEvent*)
{
    if (!FShown)
        return;
    QPainter painter(this);
    const QRectF sight = MapInSight();
    painter.setClipRect(sight);
    for (const TLine& line : Lines()) {
        QPen pen(LineColour, 1);
        pen.setCosmetic(true);
        if (line.Dotted)
            pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // Whole pixels, so that a line is one sharp pixel wide.
        const double at = std::floor(line.At) + 0.5;
        if (line.Meridian)
            painter.drawLine(QPointF(at, sight.top()), QPointF(at, sight.bottom()));
        else
            painter.drawLine(QPointF(sight.left(), at), QPointF(sight.right(), at));
    }
    const QFontMetrics metrics(font());
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TLabel& label : Labels()) {
        QPainterPath path;
        path.addText(QPointF(label.Box.left(), label.Box.top() + metrics.ascent()), font(), label.Text);
        painter.strokePath(path, QPen(HaloColour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(path, TextColour);
    }
}

bool NativeGraticuleOverlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && type == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (type == QEvent::Move || type == QEvent::Resize)
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorin
