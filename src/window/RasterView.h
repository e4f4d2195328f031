// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ZoomLevels.h"

#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace quorin {

class TBitmap;
class TMapTools;

// Shows the product. In the native view a bitmap, scaled by the zoom for
// display only, painted straight from the bitmap's memory. In a reprojected
// view the widget stands for the whole view and shows a picture of just its
// visible part, which the owner draws whenever that part changes.
class RasterView : public QWidget {
public:
    explicit RasterView(TBitmap& bitmap, QWidget* parent = nullptr);

    // Follows the bitmap's size (times the zoom) after it changed.
    void SyncSize();
    void SetZoom(TZoom zoom);
    TZoom Zoom() const { return FZoom; }

    // A reprojected view of `size` pixels, whose visible part `Render`
    // draws into `picture` (sized to the part) given the part's rectangle.
    // Both are in the screen's own pixels: the view's size times
    // PictureRatio(), so that a high-density screen gets a sharp picture.
    void ShowProjected(QSize size, std::function<void(const QRect& part, TBitmap& picture)> render);
    void ShowNative();
    bool Projected() const { return bool(FRender); }
    // In the native view, shows the first `rows` rows of a raster that a
    // load is still painting (below them the view is white) instead of the
    // bitmap, until EndPreview. Rows below `rows` are left to the painter.
    void ShowPreview(std::shared_ptr<const TBitmap> raster, std::int32_t rows);
    void EndPreview();
    bool Previewing() const { return bool(FPreview); }
    // The size in image pixels of the native picture shown (the preview's
    // while there is one); empty in a reprojected view.
    QSize ImageSize() const { return FImageSize; }
    // The reprojected picture must be drawn again (the view changed).
    void Invalidate();
    // The picture of the visible part and where it lies in the widget.
    const TBitmap& Picture() const { return *FPicture; }
    QRect PictureRect() const { return FPictureRect; }
    // Screen pixels per widget pixel of the picture.
    qreal PictureRatio() const { return FPictureRatio; }
    // The picture's pixel under a widget point.
    QPoint PicturePixel(QPoint widget) const;
    // Draws the reprojected picture now if the visible part changed.
    void EnsurePicture();
    // Counts the reprojected pictures drawn: what is drawn beside the
    // picture knows when to draw afresh.
    unsigned PictureGeneration() const { return FPictureGeneration; }
    // The part of the widget the scroll area shows.
    QRect VisiblePart() const;

    // The map's tools take the mouse: presses, drags, double-clicks and the
    // pointer's moves, in widget coordinates.
    TMapTools* Tools = nullptr;
    std::function<void(int steps, QPoint)> OnZoomWheel; // Ctrl+wheel: steps up (+) or down (-)
    // The native view is about to show another picture (a preview, the
    // bitmap after a preview) or one of another size (in image pixels); the
    // owner may set another zoom from here.
    std::function<void(QSize before, QSize after)> OnImageResized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PaintNative(QPaintEvent* event);
    void PaintNativeOnScreen(QPainter& painter, const QRect& exposed, qreal ratio);
    // What the native view shows: the preview while there is one.
    const TBitmap& Shown() const { return FPreview ? *FPreview : static_cast<const TBitmap&>(FBitmap); }

    TBitmap& FBitmap;
    std::shared_ptr<const TBitmap> FPreview;
    std::int32_t FPreviewRows = 0;
    TZoom FZoom;
    QSize FImageSize; // of the native picture last shown; empty after a reprojected view
    const TBitmap* FImageShown = nullptr;
    std::function<void(const QRect&, TBitmap&)> FRender;
    std::unique_ptr<TBitmap> FPicture;
    QRect FPictureRect;
    qreal FPictureRatio = 1;
    bool FPictureValid = false;
    unsigned FPictureGeneration = 0;
    int FWheelRemainder = 0;
};

} // namespace quorin
