// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "WindowRegion.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace quorin {

class RasterView;

// What a region lays over the map: the outline of the region, the band
// of a Shift+drag and the polygon being drawn. A child of the scroll
// area's viewport above the map that takes no mouse events; the outline
// is kept as places and projected afresh for each drawing, so that it
// follows pans, zooms, turns and other projections.
class RegionOverlay : public QWidget {
public:
    RegionOverlay(QWidget* viewport, RasterView* map);

    // A place in the map's coordinates, or nothing where the view does not
    // show it.
    std::function<std::optional<QPointF>(double lat, double lon)> Project;

    void SetOutline(TGeoOutline outline);
    const TGeoOutline& Outline() const { return FOutline; }
    // The band of a Shift+drag, in the map's coordinates; none when empty.
    void SetBand(QRect band);
    // The corners of a polygon being drawn and the pointer its next edge
    // runs to; no corners when none is drawn.
    void SetPolygon(std::vector<QPoint> corners, std::optional<QPoint> pointer);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintOutline(QPainter& painter);

    RasterView* FMap;
    TGeoOutline FOutline;
    QRect FBand;
    std::vector<QPoint> FCorners;
    std::optional<QPoint> FPointer;
};

} // namespace quorin
