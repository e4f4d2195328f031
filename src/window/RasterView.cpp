// SPDX-License-Identifier: GPL-3.0-or-later
#include "RasterView.h"

#include "Bitmap.h"
#include "MapTools.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace quorin {

namespace {

// Read-only: the image points into the bitmap's memory.
QImage ImageOf(const TBitmap& bitmap, const QRect& part)
{
    // Pixels take three bytes, so the part starts 3 * left bytes into its top row. The bitmap's
    // own stride steps from row to row, which lets a part narrower than the bitmap be shown
    // without copying.
    const uchar* first = bitmap.ScanLine(part.top()) + 3 * std::size_t(part.left());
    return QImage(first, part.width(), part.height(), qsizetype(bitmap.Stride()), QImage::Format_BGR888);
}

// A rectangle of widget pixels in screen pixels.
QRect OnScreen(const QRect& widget, qreal ratio)
{
    if (ratio == 1)
        return widget;
    // Rounds the two edges rather than the size, so that neighbouring rectangles still meet. At
    // ratio 1.5, widget pixel 0 becomes screen pixels 0 and 1, and widget pixel 1 becomes screen
    // pixel 2.
    const int left = int(std::lround(widget.x() * ratio)), top = int(std::lround(widget.y() * ratio));
    return QRect(left, top, int(std::lround((widget.x() + widget.width()) * ratio)) - left,
                 int(std::lround((widget.y() + widget.height()) * ratio)) - top);
}

} // namespace

RasterView::RasterView(TBitmap& bitmap, QWidget* parent)
    : QWidget(parent), FBitmap(bitmap), FPicture(std::make_unique<TBitmap>())
{
    // Without tracking, Qt reports moves only while a button is held, and the tools would miss a
    // hovering pointer.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    SyncSize();
}

void RasterView::SyncSize()
{
    if (!Projected()) {
        const QSize image(Shown().Width(), Shown().Height());
        // The address counts as well as the size: a preview as large as the bitmap is still
        // another picture to the owner.
        if (image != FImageSize || &Shown() != FImageShown) {
            // Both fields are set before the callback runs. When the owner calls SetZoom from it,
            // the nested SyncSize finds nothing changed and does not call back again; the size set
            // below then uses the new zoom.
            const QSize before = std::exchange(FImageSize, image);
            FImageShown = &Shown();
            if (OnImageResized)
                OnImageResized(before, image);
        }
        setFixedSize(FZoom.ScreenLength(image.width()), FZoom.ScreenLength(image.height()));
    }
    update();
}

void RasterView::ShowPreview(std::shared_ptr<const TBitmap> raster, std::int32_t rows)
{
    if (Projected() || !raster)
        return;
    // The raster is not null here, so a missing FPreview already differs from it and is never
    // dereferenced.
    const bool resized = raster != FPreview || raster->Width() != FPreview->Width() || raster->Height() != FPreview->Height();
    // The same raster goes on from the rows already shown; another one starts from none.
    const std::int32_t before = raster == FPreview ? FPreviewRows : 0;
    FPreview = std::move(raster);
    FPreviewRows = std::clamp(rows, 0, FPreview->Height());
    if (resized)
        return SyncSize();
    // Only the rows that arrived need drawing.
    const int top = FZoom.ScreenLength(std::min(before, FPreviewRows)) - 1;
    // The strip has a pixel to spare at both ends. Where one row takes one pixel, going from 100
    // to 150 rows gives top 99 and height 52, so pixels 99 to 150 are repainted.
    update(QRect(0, std::max(0, top), width(), FZoom.ScreenLength(FPreviewRows) - top + 1));
}

void RasterView::EndPreview()
{
    if (!FPreview)
        return;
    FPreview.reset();
    FPreviewRows = 0;
    SyncSize();
}

void RasterView::SetZoom(TZoom zoom)
{
    FZoom = zoom;
    SyncSize();
}

void RasterView::ShowProjected(QSize size, std::function<void(const QRect&, TBitmap&)> render)
{
    // Projected() is read from FRender, so setting it is what switches the view; the steps below
    // rely on that.
    FRender = std::move(render);
    // An empty size differs from that of any bitmap, so the first SyncSize back in the native view
    // reports a change even for the same bitmap.
    FImageSize = {};
    setFixedSize(size);
    Invalidate();
}

void RasterView::ShowNative()
{
    FRender = nullptr;
    FPicture->SetSize(0, 0);
    FPictureRect = {};
    SyncSize();
}

void RasterView::Invalidate()
{
    // Drawing waits for the next EnsurePicture, so several changes before a paint cost one
    // picture.
    FPictureValid = false;
    update();
}

QRect RasterView::VisiblePart() const
{
    const QWidget* area = parentWidget();
    QRect part = rect();
    if (area)
        part &= QRect(-pos(), area->size());
    // Scrolling gives the widget a negative position. At (-200, -100) in an 800 by 600 parent, the
    // part starts at (200, 100), cut to the widget's own bounds.
    return part;
}

void RasterView::EnsurePicture()
{
    if (!Projected())
        return;
    const QRect part = VisiblePart();
    const qreal ratio = devicePixelRatioF();
    // Scrolling or resizing changes the part, and moving to another screen may change the ratio;
    // either one has the whole part drawn again.
    if (FPictureValid && part == FPictureRect && ratio == FPictureRatio)
        return;
    FPictureRect = part;
    FPictureRatio = ratio;
    FPictureValid = true;
    ++FPictureGeneration;
    const QRect screen = OnScreen(part, ratio);
    FPicture->SetSize(screen.width(), screen.height());
    if (!screen.isEmpty())
        FRender(screen, *FPicture);
}

QPoint RasterView::PicturePixel(QPoint widget) const
{
    const QPoint inPart = widget - FPictureRect.topLeft();
    // Takes the centre of the widget pixel: at ratio 2, the fourth pixel (3) gives 7. The result
    // is not held to the picture, so a point outside the visible part gives indices outside it.
    return {qFloor((inPart.x() + 0.5) * FPictureRatio), qFloor((inPart.y() + 0.5) * FPictureRatio)};
}

void RasterView::paintEvent(QPaintEvent* event)
{
    if (!Projected())
        return PaintNative(event);
    EnsurePicture();
    QPainter painter(this);
    const QRect exposed = event->rect() & FPictureRect;
    if (exposed.isEmpty() || FPicture->Empty())
        return;
    // Rounding can reach a pixel past the picture, so the cut keeps ImageOf inside its memory.
    const QRect screen = OnScreen(exposed.translated(-FPictureRect.topLeft()), FPictureRatio) &
                         QRect(0, 0, FPicture->Width(), FPicture->Height());
    if (screen.isEmpty())
        return;
    QImage image = ImageOf(*FPicture, screen);
    image.setDevicePixelRatio(FPictureRatio);
    painter.drawImage(exposed.topLeft(), image);
}

void RasterView::PaintNative(QPaintEvent* event)
{
    const QRect exposed = event->rect() & rect();
    const TBitmap& bitmap = Shown();
    if (exposed.isEmpty() || bitmap.Empty())
        return;
    // A preview shows only the rows painted so far.
    const std::int32_t rows = FPreview ? FPreviewRows : bitmap.Height();
    QPainter painter(this);
    // The open painter is handed on because a widget can have only one active at a time.
    if (const qreal ratio = devicePixelRatioF(); ratio != 1)
        return PaintNativeOnScreen(painter, exposed, ratio);
    if (FZoom.IsActualPixels()) {
        // An image over just the exposed rows and columns of the bitmap's memory.
        const QRect part = exposed & QRect(0, 0, bitmap.Width(), rows);
        if (!part.isEmpty())
            painter.drawImage(part.topLeft(), ImageOf(bitmap, part));
        if (const QRect rest = exposed & QRect(0, rows, width(), height()); !rest.isEmpty())
            painter.fillRect(rest, Qt::white);
        return;
    }
    // Each exposed screen pixel shows the image pixel that the read-out
    // names for it.
    QImage scaled(exposed.size(), QImage::Format_BGR888);
    scaled.fill(Qt::white);
    // Columns are the same for every row, so they are looked up once; -1 leaves the pixel white.
    std::vector<int> columns(std::size_t(exposed.width()), -1);
    for (int x = 0; x < exposed.width(); ++x) {
        const int column = FZoom.ImagePixel(exposed.left() + x);
        if (column >= 0 && column < bitmap.Width())
            columns[std::size_t(x)] = column;
    }
    for (int y = 0; y < exposed.height(); ++y) {
        const int row = FZoom.ImagePixel(exposed.top() + y);
        if (row < 0 || row >= rows)
            continue;
        const std::uint8_t* source = bitmap.ScanLine(row);
        uchar* target = scaled.scanLine(y);
        for (int x = 0; x < exposed.width(); ++x, target += 3)
            if (const int column = columns[std::size_t(x)]; column >= 0)
                std::memcpy(target, source + 3 * std::size_t(column), 3);
    }
    painter.drawImage(exposed.topLeft(), scaled);
}

// A screen of `ratio` pixels per widget pixel: each screen pixel shows the
// image pixel under its centre, so that a zoomed-out view keeps the detail
// the screen can show.
void RasterView::PaintNativeOnScreen(QPainter& painter, const QRect& exposed, qreal ratio)
{
    const TBitmap& bitmap = Shown();
    const std::int32_t rows = FPreview ? FPreviewRows : bitmap.Height();
    const QRect screen = OnScreen(exposed, ratio);
    // At zoom 0.25 and ratio 2 this is 0.5, so screen pixel 10 shows image pixel 21 (10.5 / 0.5).
    const double perImagePixel = FZoom.Factor() * ratio;
    const auto imagePixel = [perImagePixel](int screenPixel) { return qFloor((screenPixel + 0.5) / perImagePixel); };
    QImage scaled(screen.size(), QImage::Format_BGR888);
    scaled.fill(Qt::white);
    std::vector<int> columns(std::size_t(screen.width()), -1);
    for (int x = 0; x < screen.width(); ++x) {
        // Counted from the widget's edge, not the exposed part's, so that partial repaints pick
        // the same image pixels.
        const int column = imagePixel(screen.left() + x);
        if (column >= 0 && column < bitmap.Width())
            columns[std::size_t(x)] = column;
    }
    for (int y = 0; y < screen.height(); ++y) {
        const int row = imagePixel(screen.top() + y);
        if (row < 0 || row >= rows)
            continue;
        const std::uint8_t* source = bitmap.ScanLine(row);
        uchar* target = scaled.scanLine(y);
        for (int x = 0; x < screen.width(); ++x, target += 3)
            if (const int column = columns[std::size_t(x)]; column >= 0)
                std::memcpy(target, source + 3 * std::size_t(column), 3);
    }
    // Makes Qt draw the image at its widget size rather than `ratio` times larger.
    scaled.setDevicePixelRatio(ratio);
    painter.drawImage(exposed.topLeft(), scaled);
}

namespace {
QPoint WidgetPoint(const QMouseEvent* event)
{
    const QPointF p = event->position();
    // Rounding down names the pixel that holds the point: 12.7 is in pixel 12, where toPoint would
    // give 13.
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}
} // namespace

void RasterView::mouseMoveEvent(QMouseEvent* event)
{
    if (Tools)
        Tools->Move(WidgetPoint(event), event->globalPosition().toPoint(), event->buttons() & Qt::LeftButton);
}

void RasterView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && Tools)
        Tools->Press(WidgetPoint(event), event->globalPosition().toPoint(), event->modifiers());
}

void RasterView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && Tools)
        Tools->Release(WidgetPoint(event));
}

// Qt sends the first click's press and release before this, and another release after it, so the
// tools get a Release with no Press of its own.
void RasterView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && Tools)
        Tools->DoubleClick(WidgetPoint(event));
}

void RasterView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier) || !OnZoomWheel) {
        event->ignore(); // the scroll area scrolls
        return;
    }
    // One step per notch of 120; finer wheels add up to one.
    FWheelRemainder += event->angleDelta().y();
    // Division drops the fraction towards zero in both directions. Three turns of -50 give 0, 0
    // and then -1, with -30 carried over.
    const int steps = FWheelRemainder / 120;
    FWheelRemainder -= steps * 120;
    if (steps != 0) {
        const QPointF p = event->position();
        OnZoomWheel(steps, QPoint(qFloor(p.x()), qFloor(p.y())));
    }
    // Accepted even when no whole step is reached, or the scroll area would scroll between steps.
    event->accept();
}

void RasterView::leaveEvent(QEvent*)
{
    if (Tools)
        Tools->Leave();
}

} // namespace quorin
