// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QRect>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

namespace quorin {

// The graticule over the window's native view, drawn at screen resolution:
// the native picture is shown shrunk at Fit and enlarged when zoomed in, and
// lines and labels burnt into it would come out unreadable or huge. Lines
// run across the part of the map in sight; each is labelled where it meets
// that part's edge (meridians at the top, parallels at the left), and a label
// that would cover another, or the legend, is left out.
//   A child of the scroll area's viewport over the whole of it, above the
// map and below the legend; the mouse passes through it.
class NativeGraticuleOverlay : public QWidget {
public:
    struct TLine {
        bool Meridian = true;
        bool Dotted = false;
        double Value = 0; // degrees
        double At = 0;    // viewport pixels: x of a meridian, y of a parallel
    };
    struct TLabel {
        QString Text;
        QRect Box;
    };

    // `map` is the viewport widget that shows the native picture.
    NativeGraticuleOverlay(QWidget* viewport, QWidget* map);

    // The map's extent in degrees; shown only while `visible` and there is
    // an extent.
    void ShowGraticule(bool visible, double west, double east, double north, double south);
    // Labels keep clear of this sibling while it is shown (the legend).
    void KeepClearOf(const QWidget* sibling);

    // What is drawn: the lines in sight and the labels placed.
    std::vector<TLine> Lines() const;
    std::vector<TLabel> Labels() const;
    // The map's part in sight, in viewport pixels.
    QRectF MapInSight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FMap;
    bool FShown = false;
    double FWest = 0, FEast = 0, FNorth = 0, FSouth = 0;
    const QWidget* FClear = nullptr;
};

// "30°W", "0°", "180°", "60°N": how the graticule names its lines.
QString GraticuleLabelText(bool meridian, double value);

} // namespace quorin
