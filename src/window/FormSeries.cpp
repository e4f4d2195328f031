// SPDX-License-Identifier: GPL-3.0-or-later
// The value at one cell over the whole sequence: a Ctrl+click on the map,
// or View > Series at Pointer, opens the series panel for that cell.
#include "QuorinForm.h"

#include "ProductComparison.h"
#include "ProductTime.h"
#include "RasterView.h"
#include "SeriesPanel.h"
#include "ViewPresets.h"

#include <QAction>
#include <QFileInfo>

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

void TFormQuorin::CreateSeriesAction()
{
    MenuViewSeries = new QAction("&Series at Pointer", this);
    MenuViewSeries->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    MenuViewSeries->setToolTip("The value at the cell under the pointer over the whole sequence");
    connect(MenuViewSeries, &QAction::triggered, this, [this] { SeriesAtPointer(); });
}

// The view tells where the pointer is and where it was Ctrl+clicked; the
// read-out keeps its own handling of the pointer.
void TFormQuorin::ConnectSeriesPointer()
{
    ImageDisplay->OnMouseMove = [this, readout = ImageDisplay->OnMouseMove](QPoint widget) {
        readout(widget);
        if (const auto place = SeriesPlaceAt(widget))
            FSeriesPlace = place;
    };
    ImageDisplay->OnCtrlClick = [this](QPoint widget) {
        if (const auto place = SeriesPlaceAt(widget))
            ShowSeries(place->first, place->second);
    };
}

void TFormQuorin::UpdateSeriesAction()
{
    MenuViewSeries->setEnabled(FSession.Document().Model() != nullptr);
}

// The native view names the cell under the pixel, whose centre stands for
// it; a reprojected view the place under the pixel, in whatever cell it lies.
std::optional<std::pair<double, double>> TFormQuorin::SeriesPlaceAt(QPoint widget) const
{
    const TProductModelPtr& model = FSession.Document().Model();
    if (!model || !model->HasCells() || !ImageDisplay->rect().contains(widget))
        return std::nullopt;
    if (!ImageDisplay->Projected()) {
        // The rows of a product still loading are not the product's cells.
        if (ImageDisplay->Previewing())
            return std::nullopt;
        const std::int32_t x = FZoom.ImagePixel(widget.x()), y = FZoom.ImagePixel(widget.y());
        if (x < 0 || y < 0 || x >= model->Columns || y >= model->Rows)
            return std::nullopt;
        double lat = 0, lon = 0;
        model->CellCentre(y, x, lat, lon);
        return std::pair{lat, lon};
    }
    const TMapping& mapping = FViewMapping;
    float lon = 0, lat = 0;
    if (!WithinWorldOnce(mapping, widget.x(), widget.y()) || !mapping.PixelToGeo(widget.x(), widget.y(), lon, lat))
        return std::nullopt;
    return std::pair{double(lat), double(lon)};
}

// The pointer's cell when it is over the map (the shortcut), else the last
// cell it was over (the menu, which took it off the map).
void TFormQuorin::SeriesAtPointer()
{
    std::optional<std::pair<double, double>> place;
    if (FPointer)
        place = SeriesPlaceAt(*FPointer - ImageDisplay->pos());
    if (!place)
        place = FSeriesPlace;
    if (!place) {
        ShowMessageBox("Point at the map first", "The series is read at the cell under the mouse pointer: move it "
                                                 "over the product, or Ctrl+click the cell.");
        return;
    }
    ShowSeries(place->first, place->second);
}

void TFormQuorin::ShowSeries(double latitude, double longitude)
{
    const TProductModelPtr& model = FSession.Document().Model();
    if (!model)
        return;
    TSeriesRequest request;
    // A sequence of two or more the window steps through; one product (a
    // file opened alone, a folder of one) with its time found as a folder's
    // products find theirs. That product is the sequence's, as the person
    // named it: the model's own file may be the twin of a .bz2, whose name
    // in a cache may carry no time.
    const TProductSequence& shown = CurrentSequence();
    if (shown.Entries.size() > 1)
        request.Sequence = shown;
    else
        request.Sequence = ShownSequence(*model, shown.Entries.empty() ? model->FileName : shown.Entries[0].Path);
    request.Latitude = latitude;
    request.Longitude = longitude;
    request.Variable = model->Variable;
    request.Units = model->Units;
    request.Logarithmic = IsLogarithmicVariable(*model);
    if (!SeriesDisplay) {
        SeriesDisplay = new SeriesPanel(this);
        SeriesDisplay->Folder = FLastFolder;
    }
    SeriesDisplay->Start(std::move(request));
    SeriesDisplay->show();
    SeriesDisplay->raise();
}

} // namespace quorin
