// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"
#include "MapTools.h"
#include "WindowRegion.h"

#include <QPoint>
#include <QPointF>
#include <memory>
#include <optional>
#include <vector>

class QAction;

namespace quorin {

class LegendOverlay;
class RegionOverlay;
class RegionPanel;
class TWindowServices;
struct TBarColours;
struct THistogramAxis;

// A region of the map and its figures: a Shift+drag draws a box, the
// polygon tool (P) a polygon of clicked corners, Clear Region removes it.
// It owns the two actions, the outline over the map and the dock with the
// figures and histogram, whose job it starts again for each product the
// session shows.
class TRegionController {
public:
    explicit TRegionController(TWindowServices& window);
    ~TRegionController();
    // The outline over the map (under the legend) and the dock, once the
    // window has its map.
    void CreateDisplay(LegendOverlay* legend);

    QAction* PolygonAction() const { return FPolygonAction; }
    QAction* ClearAction() const { return FClearAction; }
    RegionOverlay* Outline() const { return FOutline; }
    RegionPanel* Panel() const { return FPanel; }

    // The region drawn, or null; its selection is of the product shown
    // once worked out.
    const TWindowRegion* Current() const { return FRegion.get(); }
    void Clear();
    bool DrawingPolygon() const;
    // Esc: true when it abandoned a polygon or removed the region.
    bool Escape();

private:
    // The map's tools: a band being dragged (done on the button's release),
    // a corner clicked, the pointer moving, a double-click closing.
    void Band(QPoint from, QPoint to, bool done);
    bool AddCorner(QPoint widget);
    void MovePointer(QPoint widget);
    void ClosePolygon();
    void Start(TWindowRegion region);
    void ShowPanel();
    void RequestFigures();
    void Update();
    THistogramAxis Axis() const;
    TBarColours Colours(const THistogramAxis& axis) const;
    std::optional<QPointF> ProjectPlace(double lat, double lon) const;

    TWindowServices& FWindow;
    QAction* FPolygonAction = nullptr;
    QAction* FClearAction = nullptr;
    RegionOverlay* FOutline = nullptr;
    RegionPanel* FPanel = nullptr;
    std::unique_ptr<TWindowRegion> FRegion;
    // The product the region's figures were last asked for.
    std::weak_ptr<const TProductModel> FRegionModel;
    std::vector<QPoint> FPolygon; // corners clicked so far
    TBoxTool FBoxTool{[this](QPoint from, QPoint to, bool done) { Band(from, to, done); }};
    TPolygonTool FPolygonTool{{.AddCorner = [this](QPoint p) { return AddCorner(p); },
                               .Hover = [this](QPoint p) { MovePointer(p); },
                               .Close = [this] { ClosePolygon(); }}};
};

} // namespace quorin
