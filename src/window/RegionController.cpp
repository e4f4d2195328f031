// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionController.h"

#include "LegendOverlay.h"
#include "ProductComparison.h"
#include "QColourOf.h"
#include "RasterView.h"
#include "RegionOverlay.h"
#include "RegionPanel.h"
#include "RegionSelection.h"
#include "RenderView.h"
#include "Session.h"
#include "WindowServices.h"

#include <QAction>
#include <QLayout>
#include <QMainWindow>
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

bool SameModel(const std::weak_ptr<const TProductModel>& held, const TProductModelPtr& model)
{
    return !held.expired() && !held.owner_before(model) && !model.owner_before(held);
}

} // namespace

TRegionController::TRegionController(TWindowServices& window) : FWindow(window)
{
    QMainWindow* frame = window.Window();
    FPolygonAction = new QAction("&Region Polygon", frame);
    FPolygonAction->setShortcut(QKeySequence(Qt::Key_P));
    FPolygonAction->setCheckable(true);
    FPolygonAction->setToolTip("Click the corners of a region; a double-click closes it, Esc abandons it");
    QObject::connect(FPolygonAction, &QAction::toggled, frame, [this](bool on) {
        FPolygon.clear();
        FOutline->SetPolygon({}, std::nullopt);
        // Clicks make corners rather than pans while the polygon is drawn.
        FWindow.Tools().Activate(on ? &FPolygonTool : nullptr);
        FWindow.Map()->setCursor(on ? Qt::PointingHandCursor : Qt::CrossCursor);
    });

    FClearAction = new QAction("Clear R&egion", frame);
    QObject::connect(FClearAction, &QAction::triggered, frame, [this] { Clear(); });
    // Window actions: their keys work wherever the focus is in the window,
    // and F1 lists them.
    frame->addAction(FPolygonAction);
    frame->addAction(FClearAction);
    // Another product shown (a step of the sequence, another file): the
    // same region's figures for it.
    window.Session().Listen({.Shown = [this] { Update(); }});
    window.Tools().SetBoxTool(&FBoxTool);
}

TRegionController::~TRegionController()
{
    // The figures' thread ends before the controller it reports to.
    if (FPanel)
        FPanel->Clear();
}

void TRegionController::CreateDisplay(LegendOverlay* legend)
{
    RasterView* map = FWindow.Map();
    FOutline = new RegionOverlay(FWindow.MapArea()->viewport(), map);
    FOutline->Project = [this](double lat, double lon) { return ProjectPlace(lat, lon); };
    FOutline->stackUnder(legend);
    FPanel = new RegionPanel(FWindow.Window());
    FPanel->OnSelection = [this](std::shared_ptr<const TCellSelection> selection) {
        if (FRegion)
            FRegion->Selection = std::move(selection);
    };
    FPanel->OnClear = [this] { Clear(); };
    FWindow.Window()->addDockWidget(Qt::RightDockWidgetArea, FPanel);
    FPanel->hide();
    Update();
}

void TRegionController::MovePointer(QPoint widget)
{
    if (!FPolygon.empty())
        FOutline->SetPolygon(FPolygon, widget);
}

bool TRegionController::AddCorner(QPoint widget)
{
    if (!FPolygonAction->isChecked() || !FWindow.Session().Document().Model())
        return false;
    FPolygon.push_back(widget);
    FOutline->SetPolygon(FPolygon, widget);
    return true;
}

bool TRegionController::DrawingPolygon() const
{
    return FPolygonAction->isChecked();
}

void TRegionController::Band(QPoint from, QPoint to, bool done)
{
    const QRect band = QRect(from, to).normalized();
    FOutline->SetBand(done ? QRect() : band);
    if (!done || !FWindow.Session().Document().Model() || band.width() < SmallestBand || band.height() < SmallestBand)
        return;
    TWindowRegion region;
    if (!FWindow.Map()->Projected()) {
        // The native view's pixels are the grid's cells: the band is a box
        // of latitude and longitude, held to the product's extent.
        const TProductModel& model = *FWindow.Session().Document().Model();
        const TGeoExtent& extent = model.Extent;
        const auto lonAt = [&](int x) {
            return std::clamp(extent.West + FWindow.Zoom().ImageOf(x) / model.Columns * (extent.East - extent.West),
                              extent.West, extent.East);
        };
        const auto latAt = [&](int y) {
            return std::clamp(extent.North - FWindow.Zoom().ImageOf(y) / model.Rows * (extent.North - extent.South),
                              extent.South, extent.North);
        };
        region.Box = TGeoRegion{lonAt(band.left()), latAt(band.bottom() + 1), lonAt(band.right() + 1), latAt(band.top())};
        region.Outline = BoxOutline(*region.Box);
    } else {
        region.Shape.Rectangle = true;
        region.Shape.Corners = {{double(band.left()), double(band.top())}, {double(band.right()), double(band.bottom())}};
        region.Mapping = FWindow.ViewMapping();
        region.Outline = ShapeOutline(region.Mapping, region.Shape);
    }
    Start(std::move(region));
}

void TRegionController::ClosePolygon()
{
    std::vector<QPoint> corners = std::exchange(FPolygon, {});
    // A double-click may land its first click on the corner before it.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    FPolygonAction->setChecked(false);
    if (corners.size() < 3 || !FWindow.Session().Document().Model())
        return;
    TWindowRegion region;
    for (const QPoint& corner : corners)
        region.Shape.Corners.push_back({double(corner.x()), double(corner.y())});
    if (FWindow.Map()->Projected())
        region.Mapping = FWindow.ViewMapping();
    else
        SetUpNativeMapping(region.Mapping, FWindow.Map()->width(), FWindow.Map()->height());
    region.Outline = ShapeOutline(region.Mapping, region.Shape);
    Start(std::move(region));
}

void TRegionController::Start(TWindowRegion region)
{
    FRegion = std::make_unique<TWindowRegion>(std::move(region));
    FOutline->SetOutline(FRegion->Outline);
    FPanel->Folder = FWindow.LastFolder();
    RequestFigures();
    ShowPanel();
    Update();
}

// The panel takes its room from the map's: the native view keeps the
// place it showed rather than going back to its default part.
void TRegionController::ShowPanel()
{
    const bool native = !FWindow.Map()->Projected();
    const QPoint place = FWindow.ScrollPosition();
    FPanel->show();
    FPanel->raise();
    if (QLayout* layout = FWindow.Window()->layout())
        layout->activate();
    if (native)
        FWindow.ScrollTo(place);
}

void TRegionController::Clear()
{
    FPolygonAction->setChecked(false);
    FRegion.reset();
    FRegionModel.reset();
    FOutline->SetOutline({});
    FPanel->Clear();
    FPanel->hide();
    Update();
}

// Esc abandons a polygon being drawn, else removes the region, but only
// when no load waits to be stopped by it.
bool TRegionController::Escape()
{
    if (FPolygonAction->isChecked()) {
        FPolygonAction->setChecked(false);
        return true;
    }
    if (!FRegion || FWindow.Busy())
        return false;
    Clear();
    return true;
}

void TRegionController::RequestFigures()
{
    const TProductModelPtr& model = FWindow.Session().Document().Model();
    if (!FRegion || !model)
        return;
    FRegionModel = model;
    if (FRegion->Selection && !FRegion->Selection->Fits(*model))
        FRegion->Selection.reset();
    TRegionRequest request;
    request.Model = model;
    request.Region = *FRegion;
    request.Axis = Axis();
    FPanel->Start(std::move(request), Colours(request.Axis));
}

void TRegionController::Update()
{
    const TProductModelPtr& model = FWindow.Session().Document().Model();
    FPolygonAction->setEnabled(model != nullptr);
    FClearAction->setEnabled(FRegion != nullptr);
    if (FRegion && model && !SameModel(FRegionModel, model))
        RequestFigures();
}

// The colour scale's range, on a logarithmic axis for a variable that
// varies by factors: the bars then take the colours the map shows.
THistogramAxis TRegionController::Axis() const
{
    THistogramAxis axis;
    axis.Bins = HistogramBins;
    const TProductModel& model = *FWindow.Session().Document().Model();
    const TModelColours& colours = FWindow.Session().Document().Colours();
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

TBarColours TRegionController::Colours(const THistogramAxis& axis) const
{
    const TProductModel& model = *FWindow.Session().Document().Model();
    const TModelColours& colours = FWindow.Session().Document().Colours();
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
        bars.Bins.push_back(QColourOf(display ? colours.Display().ValueToColour(middle)
                                             : colours.Chlorophyll().ValueToColour(middle)));
    }
    bars.Below = display ? QColourOf(colours.Display().BelowColour()) : QColor(90, 90, 90);
    bars.Above = display ? QColourOf(colours.Display().AboveColour()) : QColor(90, 90, 90);
    bars.Missing = display ? QColourOf(colours.Display().MissingColour()) : QColor(0, 0, 0);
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
std::optional<QPointF> TRegionController::ProjectPlace(double lat, double lon) const
{
    if (FWindow.Map()->Projected()) {
        TMapping mapping = FWindow.ViewMapping();
        float x = 0, y = 0;
        if (!CentreOnView(mapping, lat, lon, x, y))
            return std::nullopt;
        return QPointF(x, y);
    }
    const TProductModelPtr& model = FWindow.Session().Document().Model();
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
    return QPointF(FWindow.Zoom().ScreenOf(x), FWindow.Zoom().ScreenOf(y));
}

} // namespace quorin
