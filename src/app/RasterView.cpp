/*
 * Paints a bitmap owned elsewhere and reports mouse positions in that bitmap's pixels. The widget
 * holds only a reference, so the bitmap must outlive it, and SyncSize must follow each change of
 * its size.
 */
#include "RasterView.h"

#include "Bitmap.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace quorin {

RasterView::RasterView(TBitmap& bitmap, QWidget* parent) : QWidget(parent), FBitmap(bitmap)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    SyncSize();
}

void RasterView::SyncSize()
{
    setFixedSize(FBitmap.Width(), FBitmap.Height());
    update();
}

void RasterView::paintEvent(QPaintEvent* event)
{
    const QRect exposed = event->rect().intersected(QRect(0, 0, FBitmap.Width(), FBitmap.Height()));
    if (exposed.isEmpty() || FBitmap.Empty())
        return;
    // An image over just the exposed rows and columns of the bitmap's memory.
    uchar* first = FBitmap.ScanLine(exposed.top()) + 3 * std::size_t(exposed.left());
    // The image borrows the bitmap's memory without copying. Passing the bitmap's stride lets a
    // part narrower than the full row step correctly from row to row.
    const QImage part(first, exposed.width(), exposed.height(), qsizetype(FBitmap.Stride()), QImage::Format_BGR888);
    QPainter painter(this);
    painter.drawImage(exposed.topLeft(), part);
}

void RasterView::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        const QPointF p = event->position();
        OnMouseMove(qFloor(p.x()), qFloor(p.y()));
    }
}

void RasterView::leaveEvent(QEvent*)
{
    if (OnMouseLeave)
        OnMouseLeave();
}

} // namespace quorin
