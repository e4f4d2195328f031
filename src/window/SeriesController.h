// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "MapTools.h"

#include <QPoint>
#include <functional>
#include <optional>
#include <utility>

class QAction;

namespace quorin {

class SeriesPanel;
class TWindowServices;

// The value at one cell over the whole sequence: a Ctrl+click on the map,
// or View > Series at Pointer (Ctrl+T), opens the series panel for that
// cell. It owns the action, the panel (made on first use) and the last
// cell the pointer was over, for the menu, whose opening takes the pointer
// off the map.
class TSeriesController {
public:
    explicit TSeriesController(TWindowServices& window);

    QAction* Action() const { return FAction; }
    SeriesPanel* Panel() const { return FPanel; }
    // The panel was made: the window names it.
    std::function<void(SeriesPanel*)> OnPanelMade;

    // The pointer over the map: its cell is kept for the menu.
    void MovePointer(QPoint widget);
    // A Ctrl+click: the point tool's pick.
    void Pick(QPoint widget);
    // The pointer's cell when it is over the map, else the last cell it was over.
    void SeriesAtPointer();
    void ShowSeries(double latitude, double longitude);

private:
    // The place of the cell under a point of the view, if a product shows there.
    std::optional<std::pair<double, double>> PlaceAt(QPoint widget) const;

    TWindowServices& FWindow;
    QAction* FAction = nullptr;
    SeriesPanel* FPanel = nullptr;
    std::optional<std::pair<double, double>> FPlace;
    TPointTool FPointTool{[this](QPoint widget) { Pick(widget); }};
};

} // namespace quorin
