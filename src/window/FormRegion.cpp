// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of an area of the map: a Shift+drag draws a box, the polygon
// tool (P) a polygon of clicked corners; the region's outline stays
// over the map and its figures and histogram fill the region panel.
#include "QuorinForm.h"

#include "LegendOverlay.h"
#include "ProductComparison.h"
#include "RasterView.h"
#include "RegionOverlay.h"
#include "RegionPanel.h"
#include "RegionSelection.h"
#include "RenderView.h"

#include <QAction>
#include <QLayout>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

// A band narrower than this is a slip of the hand, not a box.
constexpr int SmallestBand = 3;
constexpr std::size_t HistogramBins = 40;
// The lowest end of a logarithmic axis below its top when the scale gives
// none above zero: four decades.
constexpr double LogarithmicFallbackRange = 1e4;

QColor ColourOf(const TColourEntry& entry)
{
    return QColor(entry.Red, entry.Green, entry.Blue);
}

bool SameModel(const std::weak_ptr<const TProductModel>& held, const TProductModelPtr& model)
{
    return !held.expired() && !held.owner_before(model) && !model.owner_before(held);
}

} // namespace

void TFormQuorin::CreateRegionActions()
{
    ActionRegionPolygon = new QAction("&Region Polygon", this);
    ActionRegionPolygon->setShortcut(QKeySequence(Qt::Key_P));
    ActionRegionPolygon->setCheckable(true);
    ActionRegionPolygon->setToolTip("Click the corners of a region; a double-click closes it, Esc abandons it");
    connect(ActionRegionPolygon, &QAction::toggled, this, [this](bool on) {
        FPolygon.clear();
        RegionOutline->SetPolygon({}, std::nullopt);
        // Clicks make corners rather than pans while the polygon is drawn.
        ImageDisplay->setCursor(on ? Qt::PointingHandCursor : Qt::CrossCursor);
    });

    ActionClearRegion = new QAction("Clear R&egion", this);
    connect(ActionClearRegion, &QAction::triggered, this, [this] { ClearRegion(); });
    // Window actions: their keys work wherever the focus is in the window,
    // and F1 lists them.
    addAction(ActionRegionPolygon);
    addAction(ActionClearRegion);
}

void TFormQuorin::CreateRegionDisplay()
{
    RegionOutline = new RegionOverlay(ScrollBoxDisplay->viewport(), ImageDisplay);
    RegionOutline->Project = [this](double lat, double lon) { return ProjectPlace(lat, lon); };
    RegionOutline->stackUnder(LegendDisplay);
    RegionDisplay = new RegionPanel(this);
    RegionDisplay->OnSelection = [this](std::shared_ptr<const TCellSelection> selection) {
        if (FRegion)
            FRegion->Selection = std::move(selection);
    };
    RegionDisplay->OnClear = [this] { ClearRegion(); };
    addDockWidget(Qt::RightDockWidgetArea, RegionDisplay);
    RegionDisplay->hide();

    // The view's mouse: Shift+drag draws a box; while a polygon is drawn a
    // click adds a corner and a double-click closes it instead of centring.
    ImageDisplay->OnShiftDrag = [this](QPoint from, QPoint to, bool done) { ShiftDrag(from, to, done); };
    ImageDisplay->OnPress = [this](QPoint widget) {
        if (!ActionRegionPolygon->isChecked() || !FSession.Document().Model())
            return false;
        FPolygon.push_back(widget);
        RegionOutline->SetPolygon(FPolygon, widget);
        return true;
    };
    ImageDisplay->OnDoubleClick = [this, centre = ImageDisplay->OnDoubleClick](QPoint widget) {
        if (ActionRegionPolygon->isChecked())
            ClosePolygon();
        else if (centre)
            centre(widget);
    };
    ImageDisplay->OnMouseMove = [this, before = ImageDisplay->OnMouseMove](QPoint widget) {
        if (before)
            before(widget);
        if (!FPolygon.empty())
            RegionOutline->SetPolygon(FPolygon, widget);
    };
}

const TWindowRegion* TFormQuorin::CurrentRegion() const
{
    return FRegion.get();
}

bool TFormQuorin::DrawingPolygon() const
{
    return ActionRegionPolygon->isChecked();
}

void TFormQuorin::ShiftDrag(QPoint from, QPoint to, bool done)
{
    const QRect band = QRect(from, to).normalized();
    RegionOutline->SetBand(done ? QRect() : band);
    if (!done || !FSession.Document().Model() || band.width() < SmallestBand || band.height() < SmallestBand)
        return;
    TWindowRegion region;
    if (!ImageDisplay->Projected()) {
        // The native view's pixels are the grid's cells: the band is a box
        // of latitude and longitude, held to the product's extent.
        const TProductModel& model = *FSession.Document().Model();
        const TGeoExtent& extent = model.Extent;
        const auto lonAt = [&](int x) {
            return std::clamp(extent.West + FZoom.ImageOf(x) / model.Columns * (extent.East - extent.West),
                              extent.West, extent.East);
        };
        const auto latAt = [&](int y) {
            return std::clamp(extent.North - FZoom.ImageOf(y) / model.Rows * (extent.North - extent.South),
                              extent.South, extent.North);
        };
        region.Box = TGeoRegion{lonAt(band.left()), latAt(band.bottom() + 1), lonAt(band.right() + 1), latAt(band.top())};
        region.Outline = BoxOutline(*region.Box);
    } else {
        region.Shape.Rectangle = true;
        region.Shape.Corners = {{double(band.left()), double(band.top())}, {double(band.right()), double(band.bottom())}};
        region.Mapping = FViewMapping;
        region.Outline = ShapeOutline(region.Mapping, region.Shape);
    }
    StartRegion(std::move(region));
}

void TFormQuorin::ClosePolygon()
{
    std::vector<QPoint> corners = std::exchange(FPolygon, {});
    // A double-click may land its first click on the corner before it.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    ActionRegionPolygon->setChecked(false);
    if (corners.size() < 3 || !FSession.Document().Model())
        return;
    TWindowRegion region;
    for (const QPoint& corner : corners)
        region.Shape.Corners.push_back({double(corner.x()), double(corner.y())});
    if (ImageDisplay->Projected())
        region.Mapping = FViewMapping;
    else
        SetUpNativeMapping(region.Mapping, ImageDisplay->width(), ImageDisplay->height());
    region.Outline = ShapeOutline(region.Mapping, region.Shape);
    StartRegion(std::move(region));
}

void TFormQuorin::StartRegion(TWindowRegion region)
{
    FRegion = std::make_unique<TWindowRegion>(std::move(region));
    RegionOutline->SetOutline(FRegion->Outline);
    RegionDisplay->Folder = FLastFolder;
    RequestRegionFigures();
    ShowRegionPanel();
    UpdateRegionActions();
}

// The panel takes its room from the map's: the native view keeps the
// place it showed rather than going back to its default part.
void TFormQuorin::ShowRegionPanel()
{
    const bool native = !ImageDisplay->Projected();
    const QPoint place = ScrollPosition();
    RegionDisplay->show();
    RegionDisplay->raise();
    if (layout())
        layout()->activate();
    if (native)
        ScrollTo(place);
}

void TFormQuorin::ClearRegion()
{
    ActionRegionPolygon->setChecked(false);
    FRegion.reset();
    FRegionModel.reset();
    RegionOutline->SetOutline({});
    RegionDisplay->Clear();
    RegionDisplay->hide();
    UpdateRegionActions();
}

// Esc abandons a polygon being drawn, else removes the region, but only
// when no load waits to be stopped by it.
bool TFormQuorin::EscapeRegion()
{
    if (ActionRegionPolygon->isChecked()) {
        ActionRegionPolygon->setChecked(false);
        return true;
    }
    if (!FRegion || Loading() || FSequenceBuild || WaitingForPlace())
        return false;
    ClearRegion();
    return true;
}

void TFormQuorin::RequestRegionFigures()
{
    const TProductModelPtr& model = FSession.Document().Model();
    if (!FRegion || !model)
        return;
    FRegionModel = model;
    if (FRegion->Selection && !FRegion->Selection->Fits(*model))
        FRegion->Selection.reset();
    TRegionRequest request;
    request.Model = model;
    request.Region = *FRegion;
    request.Axis = RegionAxis();
    RegionDisplay->Start(std::move(request), RegionColours(request.Axis));
}

// Another product shown (a step of the sequence, another file): the same
// region's figures for it.
void TFormQuorin::UpdateRegionActions()
{
    const TProductModelPtr& model = FSession.Document().Model();
    ActionRegionPolygon->setEnabled(model != nullptr);
    ActionClearRegion->setEnabled(FRegion != nullptr);
    if (FRegion && model && !SameModel(FRegionModel, model))
        RequestRegionFigures();
}

// The colour scale's range, on a logarithmic axis for a variable that
// varies by factors: the bars then take the colours the map shows.
THistogramAxis TFormQuorin::RegionAxis() const
{
    THistogramAxis axis;
    axis.Bins = HistogramBins;
    const TProductModel& model = *FSession.Document().Model();
    const TModelColours& colours = FSession.Document().Colours();
    axis.Logarithmic = IsLogarithmicVariable(model);
    if (colours.Cells().DisplayFloats(model)) {
        axis.Low = colours.Display().Min();
        axis.High = colours.Display().Max();
    } else {
        const TColourScale& scale = colours.Chlorophyll();
        const float a = scale.ValueTable[std::size_t(scale.IndexLo)], b = scale.ValueTable[std::size_t(scale.IndexHi)];
        axis.Low = std::min(a, b);
        axis.High = std::max(a, b);
    }
    if (!(axis.High > axis.Low))
        axis.High = axis.Low + 1;
    if (axis.Logarithmic && !(axis.Low > 0)) {
        axis.Low = axis.High > 0 ? axis.High / LogarithmicFallbackRange : 1;
        axis.High = std::max(axis.High, axis.Low * 10);
    }
    return axis;
}

TBarColours TFormQuorin::RegionColours(const THistogramAxis& axis) const
{
    const TProductModel& model = *FSession.Document().Model();
    const TModelColours& colours = FSession.Document().Colours();
    const bool display = colours.Cells().DisplayFloats(model);
    TBarColours bars;
    TRegionHistogram edges;
    edges.Low = axis.Low;
    edges.High = axis.High;
    edges.Logarithmic = axis.Logarithmic;
    edges.Counts.assign(axis.Bins, 0);
    for (std::size_t k = 0; k < axis.Bins; ++k) {
        const double low = edges.Edge(k), high = edges.Edge(k + 1);
        const float middle = float(axis.Logarithmic ? std::sqrt(low * high) : (low + high) / 2);
        bars.Bins.push_back(ColourOf(display ? colours.Display().ValueToColour(middle)
                                             : colours.Chlorophyll().ValueToColour(middle)));
    }
    bars.Below = display ? ColourOf(colours.Display().BelowColour()) : QColor(90, 90, 90);
    bars.Above = display ? ColourOf(colours.Display().AboveColour()) : QColor(90, 90, 90);
    bars.Missing = display ? ColourOf(colours.Display().MissingColour()) : QColor(0, 0, 0);
    if (bars.Missing == bars.Below)
        bars.Missing = QColor(0, 0, 0);
    bars.AxisTitle = QString::fromStdString(model.Variable);
    if (!model.Units.empty())
        bars.AxisTitle += " (" + QString::fromStdString(model.Units) + ")";
    return bars;
}

// Where a place shows on the map, in the map's coordinates: through the
// grid in the native view (the box's east edge at the grid's east edge,
// not wrapped round to its west), through the view's mapping otherwise.
std::optional<QPointF> TFormQuorin::ProjectPlace(double lat, double lon) const
{
    if (ImageDisplay->Projected()) {
        TMapping mapping = FViewMapping;
        float x = 0, y = 0;
        if (!CentreOnView(mapping, lat, lon, x, y))
            return std::nullopt;
        return QPointF(x, y);
    }
    const TProductModelPtr& model = FSession.Document().Model();
    if (!model || !model->HasCells())
        return std::nullopt;
    const TGeoExtent& extent = model->Extent;
    double east = lon - extent.West;
    while (east < 0)
        east += 360;
    while (east > 360)
        east -= 360;
    const double x = east / (extent.East - extent.West) * model->Columns;
    const double y = (extent.North - lat) / (extent.North - extent.South) * model->Rows;
    return QPointF(FZoom.ScreenOf(x), FZoom.ScreenOf(y));
}

} // namespace quorin
