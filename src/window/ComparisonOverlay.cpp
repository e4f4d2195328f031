// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComparisonOverlay.h"

#include "RasterView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

namespace quorin {

namespace {

// Wider than the line drawn in it, so that the divider is easy to grip.
constexpr int HandleWidth = 12;
constexpr int LineWidth = 2;
const QColor LineColour(255, 255, 255);
const QColor LineEdge(40, 40, 40);

} // namespace

// The divider's grip: the one part of the overlay the mouse reaches.
class ComparisonOverlay::Handle : public QWidget {
public:
    // A child of the viewport and not of the overlay: the overlay lets mouse events through, and
    // Qt applies that to a widget's children too.
    explicit Handle(ComparisonOverlay* owner, QWidget* viewport) : QWidget(viewport), FOwner(owner)
    {
        setCursor(Qt::SplitHCursor);
        setToolTip(tr("Drag to move the divider; S switches between the swipe and the change"));
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { Follow(event); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            Follow(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int middle = width() / 2;
        painter.fillRect(QRect(middle - LineWidth / 2 - 1, 0, LineWidth + 2, height()), LineEdge);
        painter.fillRect(QRect(middle - LineWidth / 2, 0, LineWidth, height()), LineColour);
        const QRect grip(0, height() / 2 - 20, width(), 40);
        painter.fillRect(grip, LineEdge);
        painter.fillRect(grip.adjusted(2, 2, -2, -2), LineColour);
    }

private:
    void Follow(QMouseEvent* event)
    {
        const QWidget* viewport = parentWidget();
        // Measured in the viewport, because the handle itself moves during the drag. At x = 200 in
        // a viewport 800 wide the share is 0.25; a viewport without width gives the middle.
        const int x = mapTo(viewport, event->position().toPoint()).x();
        FOwner->SetDivider(viewport->width() > 0 ? double(x) / viewport->width() : 0.5);
    }

    ComparisonOverlay* FOwner;
};

// Lies over the whole viewport as a sibling of the map and paints only right of the divider. The
// event filters keep it in step with both widgets.
ComparisonOverlay::ComparisonOverlay(QWidget* viewport, RasterView* map)
    : QWidget(viewport), FMap(map), FHandle(new Handle(this, viewport))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(viewport->rect());
    viewport->installEventFilter(this);
    // Scrolling moves the map and zooming resizes it.
    map->installEventFilter(this);
    hide();
}

ComparisonOverlay::~ComparisonOverlay() = default;

// The bitmaps stay the caller's and must live until EndComparison() or the next call here.
void ComparisonOverlay::ShowComparison(TMode mode, const TBitmap* other, const TBitmap* change)
{
    FOther = other;
    FChange = change;
    FMode = mode;
    Invalidate();
    show();
    PlaceHandle();
}

void ComparisonOverlay::EndComparison()
{
    // Dropping the pointers lets the caller free the bitmaps afterwards; the rendered picture's
    // memory goes too.
    FOther = nullptr;
    FChange = nullptr;
    FPicture.SetSize(0, 0);
    FPictureValid = false;
    hide();
    FHandle->hide();
}

void ComparisonOverlay::SetMode(TMode mode)
{
    if (mode == FMode)
        return;
    FMode = mode;
    Invalidate();
    PlaceHandle();
}

void ComparisonOverlay::SetDivider(double share)
{
    // Kept as a share of the width, so the divider holds its relative place when the view is
    // resized. A drag past the edge is held at 0 or 1.
    FDivider = std::clamp(share, 0.0, 1.0);
    PlaceHandle();
    // A repaint is enough: the cached picture covers the map's whole visible part, and the divider
    // only decides how much of it is shown.
    update();
}

// For a change in what the pictures hold. Only the reprojected picture is cached; the native one
// is sampled from its bitmap at every paint.
void ComparisonOverlay::Invalidate()
{
    FPictureValid = false;
    update();
}

int ComparisonOverlay::DividerX() const
{
    // The change covers the whole view, so its left edge is 0. In the swipe a share of 0.5 of 801
    // pixels rounds to 401.
    return FMode == TMode::Change ? 0 : int(std::lround(FDivider * width()));
}

void ComparisonOverlay::PlaceHandle()
{
    const bool shown = Showing() && FMode == TMode::Swipe;
    FHandle->setVisible(shown);
    if (!shown)
        return;
    // Centred on the divider: at share 0 the handle starts at -6 and its right half stays within
    // reach.
    FHandle->setGeometry(DividerX() - HandleWidth / 2, 0, HandleWidth, height());
    // Above the overlay, its sibling, which would otherwise paint over the grip.
    FHandle->raise();
}

void ComparisonOverlay::paintEvent(QPaintEvent* event)
{
    if (!Showing())
        return;
    // The map's rectangle in the viewport, right of the divider.
    const QRect map(FMap->pos(), FMap->size());
    // With a width of 800 and the divider at 200, at most the 600 pixels from x = 200 are painted.
    // The rest is left alone, and the map shows through there.
    const QRect area = event->rect() & map & QRect(DividerX(), 0, width() - DividerX(), height());
    if (area.isEmpty())
        return;
    QPainter painter(this);
    if (FMap->Projected())
        PaintProjected(painter, area);
    else
        PaintNative(painter, area);
}

// Each screen pixel shows the pixel of the other picture that lies where
// the map's own pixel under it lies: the pictures cover one extent, at
// their own grids' sizes.
void ComparisonOverlay::PaintNative(QPainter& painter, const QRect& area)
{
    const TBitmap* shown = FMode == TMode::Change ? FChange : FOther;
    const QSize image = FMap->ImageSize();
    if (!shown || shown->Empty() || image.isEmpty())
        return;
    const TZoom zoom = FMap->Zoom();
    const QPoint origin = FMap->pos();
    QImage scaled(area.size(), QImage::Format_BGR888);
    // Pixels beyond the map's image are skipped below and keep this white.
    scaled.fill(Qt::white);
    // The source column is the same for every row, so it is worked out once; -1 marks a pixel
    // outside the image.
    std::vector<int> columns(std::size_t(area.width()), -1);
    for (int x = 0; x < area.width(); ++x) {
        const int column = zoom.ImagePixel(area.left() + x - origin.x());
        // Column 500 of an image 1000 wide is column 200 of a picture 400 wide. The product is
        // taken in 64 bits, as two large widths could overflow an int, and the result stays below
        // the picture's width.
        if (column >= 0 && column < image.width())
            columns[std::size_t(x)] = int(std::int64_t(column) * shown->Width() / image.width());
    }
    for (int y = 0; y < area.height(); ++y) {
        const int row = zoom.ImagePixel(area.top() + y - origin.y());
        if (row < 0 || row >= image.height())
            continue;
        const std::uint8_t* source = shown->ScanLine(int(std::int64_t(row) * shown->Height() / image.height()));
        uchar* target = scaled.scanLine(y);
        for (int x = 0; x < area.width(); ++x, target += 3)
            if (const int column = columns[std::size_t(x)]; column >= 0)
                std::memcpy(target, source + 3 * std::size_t(column), 3);
    }
    painter.drawImage(area.topLeft(), scaled);
}

// The other picture of the map's visible part, drawn once for the part
// the map itself drew, at the map's screen density.
void ComparisonOverlay::PaintProjected(QPainter& painter, const QRect& area)
{
    if (!RenderProjected)
        return;
    // First, so that the rectangle, ratio and generation read below belong to the picture the map
    // shows now.
    FMap->EnsurePicture();
    const QRect part = FMap->PictureRect();
    const qreal ratio = FMap->PictureRatio();
    // Rendered again only when the part, the mode or the map's picture has changed, or after
    // Invalidate(). Moving the divider meets none of these.
    if (!FPictureValid || part != FPictureRect || FPictureMode != FMode || FPictureGeneration != FMap->PictureGeneration()) {
        FPictureGeneration = FMap->PictureGeneration();
        FPictureRect = part;
        FPictureMode = FMode;
        FPictureValid = true;
        // The part in screen pixels: at a ratio of 1.5 an offset of 100 becomes 150. The size
        // comes from the map's own picture and not from rounding again, so that both have the same
        // pixels.
        const QRect screen(QPoint(int(std::lround(part.x() * ratio)), int(std::lround(part.y() * ratio))),
                           QSize(FMap->Picture().Width(), FMap->Picture().Height()));
        FPicture.SetSize(screen.width(), screen.height());
        if (!screen.isEmpty())
            RenderProjected(screen, FPicture, FMode);
    }
    if (FPicture.Empty())
        return;
    // The part in the overlay's pixels, and where it lies in the picture.
    const QRect inPicture = area.translated(-FMap->pos() - part.topLeft());
    const QRect screen(int(std::lround(inPicture.x() * ratio)), int(std::lround(inPicture.y() * ratio)),
                       int(std::lround(inPicture.width() * ratio)), int(std::lround(inPicture.height() * ratio)));
    // Start and width are rounded separately and can overshoot: at 1.5, x = 1 and width 9 give 2
    // and 14, ending at 16 in a picture of 15. The clip keeps the read within the bitmap.
    const QRect clipped = screen & QRect(0, 0, FPicture.Width(), FPicture.Height());
    if (clipped.isEmpty())
        return;
    const uchar* first = FPicture.ScanLine(clipped.top()) + 3 * std::size_t(clipped.left());
    // The image wraps FPicture's memory without copying it, so the bitmap must not change before
    // the drawing is done. The stride leads from row to row of the full picture although only a
    // part is shown.
    QImage image(first, clipped.width(), clipped.height(), qsizetype(FPicture.Stride()), QImage::Format_BGR888);
    // Makes the image's pixels screen pixels; without it the picture would be drawn enlarged by
    // the ratio.
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QPointF(area.left(), area.top()), image);
}

bool ComparisonOverlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == parentWidget() && type == QEvent::Resize) {
        // No layout manages the overlay, so it takes the viewport's new size here, and the handle
        // follows.
        setGeometry(parentWidget()->rect());
        PlaceHandle();
    }
    // The map has moved or been resized under the overlay, so what was painted no longer lies over
    // its place.
    if (type == QEvent::Move || type == QEvent::Resize)
        update();
    // The base class does not consume the event, so the viewport and the map still handle it
    // themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace quorin
