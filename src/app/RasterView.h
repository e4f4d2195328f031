#pragma once
#include <QWidget>
#include <functional>

namespace quorin {

class TBitmap;

// Shows a bitmap at 1:1 from its top left corner. Only the exposed part is
// painted, straight from the bitmap's memory.
class RasterView : public QWidget {
public:
    explicit RasterView(TBitmap& bitmap, QWidget* parent = nullptr);

    // Follows the bitmap's size after it changed.
    void SyncSize();

    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TBitmap& FBitmap;
};

} // namespace quorin
