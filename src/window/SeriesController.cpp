// SPDX-License-Identifier: GPL-3.0-or-later
#include "SeriesController.h"

#include "ProductComparison.h"
#include "ProductTime.h"
#include "RasterView.h"
#include "SeriesPanel.h"
#include "Session.h"
#include "ViewPresets.h"
#include "WindowServices.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>

namespace quorin {

namespace {

// The one product shown as a sequence, its time known from the file or its
// name without opening it again; a product without a time gives an empty
// sequence and a note, as it would in a folder.
TProductSequence ShownSequence(const TProductModel& model, const std::string& path)
{
    TProductSequence sequence;
    if (const std::optional<TTimeCoverage> time = TimeCoverageOf(model, path))
        sequence.Entries.push_back({path, *time, model.Variable});
    else
        sequence.Notes.push_back(path + ": no time found in the file or its name");
    return sequence;
}

} // namespace

TSeriesController::TSeriesController(TWindowServices& window) : FWindow(window)
{
    FAction = new QAction("&Series at Pointer", window.Window());
    FAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    FAction->setToolTip("The value at the cell under the pointer over the whole sequence");
    QObject::connect(FAction, &QAction::triggered, window.Window(), [this] { SeriesAtPointer(); });
    const auto update = [this] { FAction->setEnabled(FWindow.Session().Document().Model() != nullptr); };
    window.Session().Listen({.Shown = update});
    window.Tools().SetPointTool(&FPointTool);
    update();
}

void TSeriesController::MovePointer(QPoint widget)
{
    if (const auto place = PlaceAt(widget))
        FPlace = place;
}

void TSeriesController::Pick(QPoint widget)
{
    if (const auto place = PlaceAt(widget))
        ShowSeries(place->first, place->second);
}

// The native view names the cell under the pixel, whose centre stands for
// it; a reprojected view the place under the pixel, in whatever cell it lies.
std::optional<std::pair<double, double>> TSeriesController::PlaceAt(QPoint widget) const
{
    const TProductModelPtr& model = FWindow.Session().Document().Model();
    if (!model || !model->HasCells() || !FWindow.Map()->rect().contains(widget))
        return std::nullopt;
    if (!FWindow.Map()->Projected()) {
        // The rows of a product still loading are not the product's cells.
        if (FWindow.Map()->Previewing())
            return std::nullopt;
        const std::int32_t x = FWindow.Zoom().ImagePixel(widget.x()), y = FWindow.Zoom().ImagePixel(widget.y());
        if (x < 0 || y < 0 || x >= model->Columns || y >= model->Rows)
            return std::nullopt;
        double lat = 0, lon = 0;
        model->CellCentre(y, x, lat, lon);
        return std::pair{lat, lon};
    }
    const TMapping& mapping = FWindow.ViewMapping();
    float lon = 0, lat = 0;
    if (!WithinWorldOnce(mapping, widget.x(), widget.y()) || !mapping.PixelToGeo(widget.x(), widget.y(), lon, lat))
        return std::nullopt;
    return std::pair{double(lat), double(lon)};
}

// The pointer's cell when it is over the map (the shortcut), else the last
// cell it was over (the menu, which took it off the map).
void TSeriesController::SeriesAtPointer()
{
    std::optional<std::pair<double, double>> place;
    if (const std::optional<QPoint> pointer = FWindow.Pointer())
        place = PlaceAt(*pointer - FWindow.Map()->pos());
    if (!place)
        place = FPlace;
    if (!place) {
        FWindow.Message("Point at the map first", "The series is read at the cell under the mouse pointer: move it "
                                                 "over the product, or Ctrl+click the cell.");
        return;
    }
    ShowSeries(place->first, place->second);
}

void TSeriesController::ShowSeries(double latitude, double longitude)
{
    const TProductModelPtr& model = FWindow.Session().Document().Model();
    if (!model)
        return;
    TSeriesRequest request;
    // A sequence of two or more the window steps through; one product (a
    // file opened alone, a folder of one) with its time found as a folder's
    // products find theirs. That product is the sequence's, as the person
    // named it: the model's own file may be the twin of a .bz2, whose name
    // in a cache may carry no time.
    const TProductSequence& shown = FWindow.Session().Sequence();
    if (shown.Entries.size() > 1)
        request.Sequence = shown;
    else
        request.Sequence = ShownSequence(*model, shown.Entries.empty() ? model->FileName : shown.Entries[0].Path);
    request.Latitude = latitude;
    request.Longitude = longitude;
    request.Variable = model->Variable;
    request.Units = model->Units;
    request.Logarithmic = IsLogarithmicVariable(*model);
    if (!FPanel) {
        FPanel = new SeriesPanel(FWindow.Window());
        FPanel->Folder = FWindow.LastFolder();
        if (OnPanelMade)
            OnPanelMade(FPanel);
    }
    FPanel->Start(std::move(request));
    FPanel->show();
    FPanel->raise();
}

} // namespace quorin
