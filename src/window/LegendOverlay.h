// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include "OutsideBoxes.h"
#include <functional>
#include <vector>

namespace quorin {

class TColourScale;
class TDisplayScale;
class TProductModel;

// The window's legend: the colour scale of the product shown, titled with
// its variable and units, drawn at screen resolution in the bottom left
// corner of the view. It is a child of the scroll area's viewport, so the
// map scrolls and zooms under it while it stays where it is and as large as
// it is.
class LegendOverlay : public QWidget {
public:
    explicit LegendOverlay(QWidget* viewport);

    // Takes what it shows from `model`'s scale (the chlorophyll scale or
    // the display scale stretched over the model's range); hidden without a
    // model. Nothing of the scales is kept but the colours and texts.
    // With `chosen`, a scale of the person's own: the display scale's bar
    // whatever the variable, and `boxes` (the colours of values below and
    // above its range and of missing ones) to the right of it.
    void ShowScale(const TColourScale& chlorophyll, const TDisplayScale& display, const TProductModel* model,
                   bool chosen = false, const std::vector<TOutsideBox>& boxes = {});

    QString Title() const { return FTitle; }
    // Where the colour bar lies in the widget.
    QRect BarRect() const;
    // Where the box of each colour lies in the widget, with its label.
    QRect BoxRect(std::size_t index) const;
    std::size_t BoxCount() const { return FBoxes.size(); }
    // The colour of the bar under a widget point; invalid off the bar.
    QColor ColourAt(QPoint widget) const;

    // The pointer moved over the legend: the bar's colour under it, invalid
    // over the frame and the labels.
    std::function<void(const QColor&)> OnPointerColour;
    std::function<void()> OnPointerLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TTick {
        double Share = 0; // along the bar, 0 to 1
        QString Text;
    };
    // A colour of the bar for each share along it, from the scale's table.
    std::function<QColor(double share)> FColourAt;
    void Arrange();
    void DrawBar();
    void FollowCorner();

    QString FTitle;
    std::vector<TTick> FTicks;
    QImage FBar; // one row, one pixel per device pixel across the bar
    QPoint FBarTopLeft;
    struct TBox {
        QColor Colour;
        QString Label;
    };
    std::vector<TBox> FBoxes;
    QPoint FBoxesTopLeft;
};

} // namespace quorin
