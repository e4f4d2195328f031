// SPDX-License-Identifier: GPL-3.0-or-later
// The view: zoom, panning, the reprojected views and the pointer read-out.
#include "QuorinForm.h"

#include "AtomicFile.h"
#include "Bitmap.h"
#include "LegendOverlay.h"
#include "NativeGraticuleOverlay.h"
#include "PointerReadout.h"
#include "RasterView.h"
#include "ScrollBox.h"
#include "ValueText.h"
#include "ComparisonController.h"
#include "LoadedProduct.h"

#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <numeric>

namespace quorin {

namespace {
TReadoutScale ReadoutOf(const TProductDocument& document)
{
    const TModelColours& colours = document.Colours();
    return {document.Scale(), document.Display(), document.Model().get(), colours.Chosen(), colours.TableColours()};
}

constexpr int LargeGridTop = 225;
constexpr int SmallGridTop = 100;
constexpr int LargeGridRows = 4320;
// Degrees an arrow key turns a globe.
constexpr double TurnStep = 5;
constexpr double DegreesToRadians = 3.14159265358979323846 / 180;
} // namespace

QPoint TFormQuorin::ScrollPosition() const
{
    return {ScrollBoxDisplay->horizontalScrollBar()->value(), ScrollBoxDisplay->verticalScrollBar()->value()};
}

void TFormQuorin::ScrollTo(QPoint position)
{
    ScrollBoxDisplay->horizontalScrollBar()->setValue(position.x());
    ScrollBoxDisplay->verticalScrollBar()->setValue(position.y());
}

ScrollBox& TFormQuorin::Box() const
{
    return *static_cast<ScrollBox*>(ScrollBoxDisplay);
}

// The default view: a little below the top, centred across; the scroll bars
// clamp both positions to their ranges. A reprojected view is drawn afresh
// for the new size.
void TFormQuorin::ScrollBoxDisplayResize()
{
    Box().CentrePicture();
    if (ImageDisplay->Projected()) {
        FProjectedBase = ScrollBoxDisplay->maximumViewportSize();
        ShowView();
        const QSize view = ImageDisplay->size(), area = ScrollBoxDisplay->viewport()->size();
        ScrollTo({(view.width() - area.width()) / 2, (view.height() - area.height()) / 2});
        return;
    }
    ShowDefaultPart(FSession.Document().ProductGrid() == 1);
}

void TFormQuorin::ShowDefaultPart(bool largeGrid)
{
    const int top = largeGrid ? LargeGridTop : SmallGridTop;
    ScrollBoxDisplay->verticalScrollBar()->setValue(int(std::lround(FZoom.ScreenOf(top))));
    ScrollBoxDisplay->horizontalScrollBar()->setValue((ImageDisplay->width() - ScrollBoxDisplay->width()) / 2);
}

void TFormQuorin::SetPreset(TViewPreset preset)
{
    FSpec.Preset = preset;
    FZoom = {1, 1};
    Box().CentrePicture();
    FProjectedBase = ScrollBoxDisplay->maximumViewportSize();
    ShowView();
    if (!ImageDisplay->Projected())
        ScrollBoxDisplayResize();
}

QSize TFormQuorin::ProjectedSize() const
{
    return QSize(std::max(1, FZoom.ScreenLength(FProjectedBase.width())),
                 std::max(1, FZoom.ScreenLength(FProjectedBase.height())));
}

void TFormQuorin::SetUpViewMapping()
{
    const QSize size = ProjectedSize();
    quorin::SetUpViewMapping(FViewMapping, FSpec, size.width(), size.height());
}

void TFormQuorin::ShowView()
{
    if (FSpec.Preset == TViewPreset::Equirectangular) {
        FViewMapping = TMapping();
        ScrollBoxDisplay->setAlignment(Qt::AlignCenter);
        ImageDisplay->ShowNative();
        ImageDisplay->SetZoom(FZoom);
        // From now on a change of grid keeps the place this one shows; the
        // first product comes into its default view, unless its rows came
        // before it.
        if (!FShowsPlace && FSession.Document().Model()) {
            FShowsPlace = true;
            ShowDefaultPart(FSession.Document().ProductGrid() == 1);
        }
    } else {
        if (FProjectedBase.isEmpty())
            FProjectedBase = ScrollBoxDisplay->maximumViewportSize();
        SetUpViewMapping();
        ScrollBoxDisplay->setAlignment(Qt::AlignCenter);
        ImageDisplay->ShowProjected(ProjectedSize(), [this](const QRect& part, TBitmap& picture) { RenderPart(part, picture); });
    }
    UpdateLegend();
    UpdateReadout();
    UpdateActions();
}

void TFormQuorin::CreateLegend()
{
    // The legend is shown apart from the map: readable at every zoom, and
    // never scrolled away.
    FSession.Document().SetLegendInPicture(false);
    // So is the native view's graticule, under the legend: the native
    // picture is shown shrunk or enlarged, and so would be lines and labels
    // drawn into it. Reprojected views are drawn at the screen's size and
    // keep theirs.
    FSession.Document().SetGraticuleInPicture(false);
    GraticuleDisplay = new NativeGraticuleOverlay(ScrollBoxDisplay->viewport(), ImageDisplay);
    LegendDisplay = new LegendOverlay(ScrollBoxDisplay->viewport());
    GraticuleDisplay->KeepClearOf(LegendDisplay);
    LegendDisplay->OnPointerColour = [this](const QColor& colour) {
        // Over the legend there is no place on the map: only the colour
        // reads out, as it does over the map.
        FPointer.reset();
        StatusPanel0->clear();
        StatusPanel2->clear();
        // The change's legend holds no value of the product's scale.
        StatusPanel1->setText(colour.isValid() && !ShowingChange() ? QString::fromStdString(ColourValueText(
                                                     std::uint8_t(colour.red()), std::uint8_t(colour.green()),
                                                     std::uint8_t(colour.blue()), ReadoutOf(FSession.Document())))
                                               : QString());
    };
    LegendDisplay->OnPointerLeave = [this] { ClearReadout(); };
}

void TFormQuorin::UpdateLegend()
{
    if (const TLoadedProduct* change = FComparison->ChangeShown()) {
        const TModelColours& colours = *change->Colours;
        LegendDisplay->ShowScale(colours.Chlorophyll(), colours.Display(), change->Read.Model.get(),
                                 colours.Chosen(), colours.Boxes());
    } else {
        const TModelColours& colours = FSession.Document().Colours();
        LegendDisplay->ShowScale(FSession.Document().Scale(), FSession.Document().Display(), FSession.Document().Model().get(), colours.Chosen(),
                                 colours.Boxes());
    }
    UpdateNativeGraticule();
}

void TFormQuorin::UpdateNativeGraticule()
{
    const auto& model = FSession.Document().Model();
    const bool native = FSpec.Preset == TViewPreset::Equirectangular;
    if (!model) {
        GraticuleDisplay->ShowGraticule(false, 0, 0, 0, 0);
        return;
    }
    const TGeoExtent& extent = model->Extent;
    GraticuleDisplay->ShowGraticule(native && FSession.Document().Graticule(), extent.West, extent.East, extent.North,
                                    extent.South);
}

// `part` is in the screen's own pixels: the view is drawn at that many
// pixels, while the read-out keeps to the widget's.
void TFormQuorin::RenderPart(const QRect& part, TBitmap& picture)
{
    TMapping mapping = PartMapping(part);
    // The legend stands over the map: the graticule's labels keep clear of
    // it, in the picture's own pixels.
    std::vector<TRect> keepClear;
    if (LegendDisplay && !LegendDisplay->isHidden()) {
        const QRect legend =
            LegendDisplay->geometry().translated(-ImageDisplay->pos() - ImageDisplay->PictureRect().topLeft());
        const qreal ratio = ImageDisplay->PictureRatio();
        keepClear.push_back({std::int32_t(std::floor(legend.left() * ratio)), std::int32_t(std::floor(legend.top() * ratio)),
                             std::int32_t(std::ceil((legend.right() + 1) * ratio)),
                             std::int32_t(std::ceil((legend.bottom() + 1) * ratio))});
    }
    FSession.Document().RenderView(mapping, picture, keepClear);
}

TMapping TFormQuorin::PartMapping(const QRect& part) const
{
    TMapping mapping = FViewMapping;
    if (const qreal ratio = ImageDisplay->PictureRatio(); ratio != 1) {
        const QSize size = ProjectedSize();
        quorin::SetUpViewMapping(mapping, FSpec, std::int32_t(std::lround(size.width() * ratio)),
                                 std::int32_t(std::lround(size.height() * ratio)));
    }
    mapping.SetXOffset(mapping.GetXOffset() - part.x());
    mapping.SetYOffset(mapping.GetYOffset() + part.y());
    return mapping;
}

void TFormQuorin::SetZoom(TZoom zoom, std::optional<QPoint> about)
{
    const QSize area = ScrollBoxDisplay->viewport()->size();
    const QPoint anchor = about ? *about : QPoint(area.width() / 2, area.height() / 2);
    // The point of the picture under the anchor stays under it, wherever
    // that puts the picture.
    const QPoint widget = anchor - ImageDisplay->pos();
    const double x = FZoom.ImageOf(widget.x()), y = FZoom.ImageOf(widget.y());
    FZoom = zoom;
    ShowView();
    Box().PlacePicture(anchor - QPoint(int(std::lround(FZoom.ScreenOf(x))), int(std::lround(FZoom.ScreenOf(y)))));
    // A zoom from the menu keeps the middle where it can, but a picture
    // smaller than the window is centred; only the pointer's point is held
    // wherever it puts the picture.
    if (!about)
        Box().CentrePicture();
    UpdateReadout();
}

void TFormQuorin::FitToWindow()
{
    if (ImageDisplay->Projected()) {
        FProjectedBase = ScrollBoxDisplay->maximumViewportSize();
        FZoom = {1, 1};
        ShowView();
        Box().CentrePicture();
        return;
    }
    const QSize area = ScrollBoxDisplay->maximumViewportSize();
    SetZoom(FitZoom(FSession.Document().Raster().Width(), FSession.Document().Raster().Height(), area.width(), area.height()));
}

// The native view shows another grid: a product's rows arriving, or the
// product that follows them. All grids hold the whole globe, so the same
// place at the same degrees per screen pixel is the same share of the grid
// at the zoom scaled by the ratio of the grids' widths. The blank picture
// before the first product has no place to keep.
void TFormQuorin::KeepPlaceOnNewGrid(QSize before, QSize after)
{
    const bool placed = FShowsPlace;
    FShowsPlace = placed || FSession.Document().Model() != nullptr || ImageDisplay->Previewing();
    if (after.isEmpty())
        return;
    if (!placed || before.isEmpty()) {
        // The first product (or its first rows) comes into the default view
        // of its grid, whether or not the window is maximised after it.
        ImageDisplay->SetZoom(FZoom);
        ShowDefaultPart(after.height() == LargeGridRows);
        return;
    }
    if (before == after)
        return; // the same grid: the picture stays where it is
    const QSize area = ScrollBoxDisplay->viewport()->size();
    const QPoint centre(area.width() / 2, area.height() / 2);
    const QPoint widget = centre - ImageDisplay->pos();
    const double u = FZoom.ImageOf(widget.x()) / before.width(), v = FZoom.ImageOf(widget.y()) / before.height();
    const std::int64_t num = std::int64_t(FZoom.Num) * before.width(), den = std::int64_t(FZoom.Den) * after.width();
    const std::int64_t common = std::gcd(num, den);
    FZoom = {std::int32_t(num / common), std::int32_t(den / common)};
    ImageDisplay->SetZoom(FZoom);
    const QPoint shared(int(std::lround(FZoom.ScreenOf(u * after.width()))),
                        int(std::lround(FZoom.ScreenOf(v * after.height()))));
    Box().PlacePicture(centre - shared);
    UpdateActions();
}

void TFormQuorin::ZoomWheel(int steps, QPoint widget)
{
    TZoom zoom = FZoom;
    for (int i = 0; i < std::abs(steps); ++i)
        zoom = steps > 0 ? ZoomedIn(zoom) : ZoomedOut(zoom);
    if (!(zoom == FZoom))
        SetZoom(zoom, widget + ImageDisplay->pos());
}

bool TFormQuorin::ScrollKey(int key)
{
    if (ImageDisplay->Projected() && TurnsAboutCentre(FSpec.Preset)) {
        double east = 0, north = 0;
        switch (key) {
        case Qt::Key_Left: east = -TurnStep; break;
        case Qt::Key_Right: east = TurnStep; break;
        case Qt::Key_Up: north = TurnStep; break;
        case Qt::Key_Down: north = -TurnStep; break;
        default: break;
        }
        if (east != 0 || north != 0) {
            FSpec.CentreLon += east;
            FSpec.CentreLat = std::clamp(FSpec.CentreLat + north, -90.0, 90.0);
            NormaliseCentre(FSpec.CentreLon, FSpec.CentreLat);
            SetUpViewMapping();
            ImageDisplay->Invalidate();
            UpdateReadout();
            return true;
        }
    }
    QScrollBar* across = ScrollBoxDisplay->horizontalScrollBar();
    QScrollBar* down = ScrollBoxDisplay->verticalScrollBar();
    switch (key) {
    case Qt::Key_Left: across->setValue(across->value() - across->singleStep()); return true;
    case Qt::Key_Right: across->setValue(across->value() + across->singleStep()); return true;
    case Qt::Key_Up: down->setValue(down->value() - down->singleStep()); return true;
    case Qt::Key_Down: down->setValue(down->value() + down->singleStep()); return true;
    case Qt::Key_PageUp: down->setValue(down->value() - down->pageStep()); return true;
    case Qt::Key_PageDown: down->setValue(down->value() + down->pageStep()); return true;
    case Qt::Key_Home: ScrollTo({across->minimum(), down->minimum()}); return true;
    case Qt::Key_End: ScrollTo({across->maximum(), down->maximum()}); return true;
    default: return false;
    }
}

void TFormQuorin::Drag(QPoint delta)
{
    if (ImageDisplay->Projected() && TurnsAboutCentre(FSpec.Preset)) {
        // The globe follows the pointer: its radius in pixels is the
        // plane's scale times its width, so a degree near the centre takes
        // that many pixels times pi / 180.
        const double perDegree = double(FViewMapping.FScale) * FViewMapping.FWidth * DegreesToRadians;
        if (!(perDegree > 0))
            return;
        FSpec.CentreLon -= delta.x() / perDegree;
        FSpec.CentreLat = std::clamp(FSpec.CentreLat + delta.y() / perDegree, -90.0, 90.0);
        NormaliseCentre(FSpec.CentreLon, FSpec.CentreLat);
        SetUpViewMapping();
        ImageDisplay->Invalidate();
        UpdateReadout();
        return;
    }
    Box().MovePicture(delta);
}

void TFormQuorin::CentreOn(QPoint widget)
{
    if (!ImageDisplay->Projected() || !TurnsAboutCentre(FSpec.Preset))
        return;
    const TMapping& mapping = FViewMapping;
    float lon = 0, lat = 0;
    if (!WithinWorldOnce(mapping, widget.x(), widget.y()) || !mapping.PixelToGeo(widget.x(), widget.y(), lon, lat))
        return;
    FSpec.CentreLon = lon;
    FSpec.CentreLat = lat;
    SetUpViewMapping();
    ImageDisplay->Invalidate();
    UpdateReadout();
}

void TFormQuorin::ImageDisplayMouseMove(QPoint widget)
{
    FPointer = widget + ImageDisplay->pos();
    UpdateReadout();
}

void TFormQuorin::ImageDisplayMouseLeave()
{
    FPointer.reset();
    ClearReadout();
}

void TFormQuorin::ClearReadout()
{
    StatusPanel0->clear();
    StatusPanel1->clear();
    StatusPanel2->clear();
}

// The texts for the point under the pointer, after the pointer, the scroll
// position, the zoom or the view changed.
void TFormQuorin::UpdateReadout()
{
    if (!FPointer)
        return;
    const QPoint widget = *FPointer - ImageDisplay->pos();
    if (!ImageDisplay->rect().contains(widget)) {
        ClearReadout();
        return;
    }
    if (ImageDisplay->Previewing() && !ImageDisplay->Projected()) {
        // The rows shown belong to a product still loading, not to the
        // viewer's product.
        ClearReadout();
        return;
    }
    if (!ImageDisplay->Projected()) {
        const std::int32_t x = FZoom.ImagePixel(widget.x()), y = FZoom.ImagePixel(widget.y());
        std::string position;
        if (!FSession.Document().PositionText(x, y, position))
            return; // no product decoded yet: the texts stay
        StatusPanel0->setText(QString::fromStdString(position));
        float lon = 0, lat = 0;
        if (ShowingChange() && FSession.Document().Mapping().PixelToGeo(x, y, lon, lat)) {
            StatusPanel1->setText(QString::fromStdString(FComparison->SidesValueText(lat, lon)));
            StatusPanel2->setText(QString::fromStdString(FComparison->ChangeValueText(lat, lon)));
            return;
        }
        StatusPanel1->setText(QString::fromStdString(FSession.Document().ConcentrationText(x, y)));
        StatusPanel2->setText(QString::fromStdString(FSession.Document().ValueText(x, y)));
        return;
    }
    const TMapping& mapping = FViewMapping;
    float lon = 0, lat = 0;
    if (!WithinWorldOnce(mapping, widget.x(), widget.y()) || !mapping.PixelToGeo(widget.x(), widget.y(), lon, lat)) {
        ClearReadout(); // off the map
        return;
    }
    StatusPanel0->setText(QString::fromStdString(PositionText(lat, lon)));
    if (ShowingChange()) {
        StatusPanel1->setText(QString::fromStdString(FComparison->SidesValueText(lat, lon)));
        StatusPanel2->setText(QString::fromStdString(FComparison->ChangeValueText(lat, lon)));
        return;
    }
    ImageDisplay->EnsurePicture();
    const QPoint inPicture = ImageDisplay->PicturePixel(widget);
    StatusPanel1->setText(QString::fromStdString(
        ColourValueText(ImageDisplay->Picture(), ReadoutOf(FSession.Document()), inPicture.x(), inPicture.y())));
    std::string value;
    std::int32_t row = 0, column = 0;
    if (const auto& model = FSession.Document().Model(); model && model->CellAt(lat, lon, row, column))
        value = CellValueText(*model, model->ValueAt(row, column));
    StatusPanel2->setText(QString::fromStdString(value));
}

bool TFormQuorin::SaveView(const QString& fileName)
{
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (const auto& model = FSession.Document().Model())
        RefuseOverwriting(path, model->FileName);
    ImageDisplay->EnsurePicture();
    const QRect part = ImageDisplay->VisiblePart();
    if (part.isEmpty())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!ImageDisplay->grab(part).toImage().convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG"))
        return false;
    TAtomicFile file(path);
    file.Write(png.constData(), std::size_t(png.size()));
    file.Commit();
    return true;
}

} // namespace quorin
