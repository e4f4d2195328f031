// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace quorin {

class RasterView;

// What a comparison lays over the map. In the swipe, the other product
// right of a vertical divider, the product shown left of it; in the change
// view, the change over the whole map. It is a child of the scroll area's
// viewport, under the graticule and the legend, and takes no mouse events
// but on the divider's handle, so that the map pans, zooms and reads out
// under it as ever. Both sides share the map's zoom, centre and
// projection: the native view shows the other picture stretched over the
// map's own (grids of one extent), a reprojected view draws it through the
// same mapping.
class ComparisonOverlay : public QWidget {
public:
    enum class TMode { Swipe, Change };

    ComparisonOverlay(QWidget* viewport, RasterView* map);
    ~ComparisonOverlay() override;

    // Shows the comparison: `other` and `change` are the two native
    // pictures (kept by the caller while shown).
    void ShowComparison(TMode mode, const TBitmap* other, const TBitmap* change);
    void EndComparison();
    bool Showing() const { return FOther != nullptr; }
    // The native pictures shown: the other product's and the change's.
    const TBitmap* OtherPicture() const { return FOther; }
    const TBitmap* ChangePicture() const { return FChange; }
    TMode Mode() const { return FMode; }
    void SetMode(TMode mode);
    // Where the divider stands, as a share of the viewport's width.
    double Divider() const { return FDivider; }
    void SetDivider(double share);
    // The map was drawn afresh (another view, size or scale).
    void Invalidate();

    // Draws `part` (screen pixels of the whole reprojected view, as the
    // map's own renderer takes it) of the other product or the change.
    std::function<void(const QRect& part, TBitmap& picture, TMode mode)> RenderProjected;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Handle;
    // The viewport's x where the divider stands; 0 in the change view.
    int DividerX() const;
    void PlaceHandle();
    void PaintNative(QPainter& painter, const QRect& area);
    void PaintProjected(QPainter& painter, const QRect& area);

    RasterView* FMap;
    Handle* FHandle;
    TMode FMode = TMode::Swipe;
    const TBitmap* FOther = nullptr;
    const TBitmap* FChange = nullptr;
    double FDivider = 0.5;
    // The reprojected picture of the map's visible part, drawn for the mode
    // and the map picture it was drawn with.
    TBitmap FPicture;
    QRect FPictureRect;
    TMode FPictureMode = TMode::Swipe;
    unsigned FPictureGeneration = 0;
    bool FPictureValid = false;
};

} // namespace quorin
