// SPDX-License-Identifier: GPL-3.0-or-later
#include "LegendOverlay.h"

#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductModel.h"
#include "QColourOf.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace {
// Logical pixels: the same size on every screen.
constexpr int BarWidth = 300;
constexpr int BarHeight = 14;
constexpr int TickLength = 4;
constexpr int Padding = 8;
constexpr int Gap = 4;
constexpr int CornerMargin = 10;
constexpr int BoxSide = 10;
constexpr int BoxesGap = 16; // between the bar's labels and the boxes
const QColor FrameColour(32, 32, 32);

// The ticks of the chlorophyll scale, written as they always were.
struct TChlorophyllTick {
    float Value;
    const char* Text;
};
constexpr TChlorophyllTick ChlorophyllTicks[] = {{0.01f, "0.01"}, {0.03f, "0.03"}, {0.1f, "0.1"}, {0.3f, "0.3"},
                                                 {1, "1"},        {3, "3"},         {10, "10"},    {30, "30"}};

} // namespace

LegendOverlay::LegendOverlay(QWidget* viewport) : QWidget(viewport)
{
    // Without tracking, moves would arrive only while a button is held, and the colour under a
    // hovering pointer would go unreported.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // This promises Qt that each paint covers the whole widget; the fillRect over rect() in
    // paintEvent keeps the promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport->installEventFilter(this);
    hide();
}

void LegendOverlay::ShowScale(const TColourScale& chlorophyll, const TDisplayScale& display, const TProductModel* model,
                              bool chosen, const std::vector<TOutsideBox>& boxes)
{
    // Ticks and boxes are rebuilt from nothing on each call, so none of an earlier scale remain,
    // with or without a model.
    FTicks.clear();
    FBoxes.clear();
    for (const TOutsideBox& box : boxes)
        FBoxes.push_back({QColourOf(box.Colour), QString::fromStdString(box.Label)});
    if (!model) {
        FColourAt = nullptr;
        hide();
        return;
    }
    FTitle = QString::fromStdString(model->LongName.empty() ? model->Variable : model->LongName);
    if (FTitle.isEmpty())
        FTitle = QString::fromStdString(model->Variable);
    if (!model->Units.empty())
        FTitle += QString(" (%1)").arg(QString::fromStdString(model->Units));
    // A scale the person chose wins even for a chlorophyll product, which then takes the display
    // branch.
    if (model->Scale == TValueScale::Chlorophyll && !chosen) {
        // Shares map onto the table's ends: 0 gives the first entry, 1 the last at TableSize - 1,
        // and those between the nearest entry.
        FColourAt = [table = chlorophyll.ColourTable](double share) {
            return QColourOf(table[std::size_t(std::lround(share * (TColourScale::TableSize - 1)))]);
        };
        for (const TChlorophyllTick& tick : ChlorophyllTicks) {
            // A tick whose index comes back negative has no place on the bar and is left out.
            const std::int32_t index = chlorophyll.ValueToIndex(tick.Value);
            if (index >= 0)
                FTicks.push_back({double(index) / (TColourScale::TableSize - 1), tick.Text});
        }
    } else {
        FColourAt = [ramp = display.Ramp()](double share) {
            return QColourOf(ramp[std::size_t(std::lround(share * (TDisplayScale::RampSize - 1)))]);
        };
        // Six significant digits hide binary rounding: 0.30000000000000004 is written 0.3. Each
        // tick stands where RampIndex puts its value, and so at that value's colour on the bar.
        for (const double value : display.TickValues())
            FTicks.push_back({double(display.RampIndex(float(value))) / (TDisplayScale::RampSize - 1),
                              QString::number(value, 'g', 6)});
    }
    // Last, because it measures the title, ticks and boxes and draws the bar through FColourAt,
    // all set above.
    Arrange();
    show();
    raise();
}

// Sizes the widget to its title, bar and labels, and draws the bar at the
// screen's own pixels.
void LegendOverlay::Arrange()
{
    const QFontMetrics metrics(font());
    int overLeft = 0, overRight = 0;
    // End labels are centred on their ticks and hang over the bar. A label 20 pixels wide has half
    // = 11: at share 0 it needs 11 pixels on the left, at share 1 (x = 299) it needs 299 + 11 -
    // 300 = 10 on the right.
    for (const TTick& tick : FTicks) {
        const int half = metrics.horizontalAdvance(tick.Text) / 2 + 1;
        const int x = int(std::lround(tick.Share * (BarWidth - 1)));
        overLeft = std::max(overLeft, half - x);
        overRight = std::max(overRight, x + half - BarWidth);
    }
    FBarTopLeft = QPoint(Padding + overLeft, Padding + metrics.height() + Gap);
    int boxesWidth = 0;
    for (const TBox& box : FBoxes)
        boxesWidth = std::max(boxesWidth, BoxSide + Gap + metrics.horizontalAdvance(box.Label));
    FBoxesTopLeft = QPoint(FBarTopLeft.x() + BarWidth + overRight + BoxesGap, Padding);
    const int width = std::max(FBarTopLeft.x() + BarWidth + overRight + (FBoxes.empty() ? 0 : BoxesGap + boxesWidth) + Padding,
                               2 * Padding + metrics.horizontalAdvance(FTitle));
    // The taller column decides. With text 16 pixels high the bar starts at y = 28 and its column
    // needs 28 + 14 + 4 + 16 + 8 = 70; three boxes need 64 and fit, four need 80 and stretch the
    // widget.
    const int height = std::max(FBarTopLeft.y() + BarHeight + TickLength + metrics.height() + Padding,
                                Padding + int(FBoxes.size()) * metrics.height() + Padding);
    setFixedSize(width, height);

    DrawBar();
    // Only after setFixedSize, since the position is worked out from the new height.
    FollowCorner();
    update();
}

void LegendOverlay::DrawBar()
{
    const qreal ratio = devicePixelRatioF();
    // One column per device pixel: at a ratio of 1.5 the 300 logical pixels become 450 columns.
    const int columns = std::max(1, int(std::lround(BarWidth * ratio)));
    FBar = QImage(columns, 1, QImage::Format_RGB888);
    // Dividing by columns - 1 gives the last column a share of exactly 1; a single column takes
    // share 0 instead of dividing by zero.
    for (int i = 0; i < columns; ++i)
        FBar.setPixelColor(i, 0, FColourAt ? FColourAt(columns > 1 ? double(i) / (columns - 1) : 0) : FrameColour);
    // ColourAt uses this ratio to turn widget pixels into columns, and paintEvent compares it with
    // the screen's to know when to redraw.
    FBar.setDevicePixelRatio(ratio);
}

void LegendOverlay::FollowCorner()
{
    // In a viewport 600 pixels high, a legend of 70 gets its top at 600 - 70 - 10 = 520.
    if (const QWidget* area = parentWidget())
        move(CornerMargin, area->height() - height() - CornerMargin);
}

QRect LegendOverlay::BarRect() const
{
    return QRect(FBarTopLeft, QSize(BarWidth, BarHeight));
}

QRect LegendOverlay::BoxRect(std::size_t index) const
{
    // Boxes are centred in rows one text line high, the same rows paintEvent uses for the labels.
    // With a line of 16 the first box starts at 8 + 3 = 11 and the second at 27.
    const int rowHeight = QFontMetrics(font()).height();
    const int top = FBoxesTopLeft.y() + int(index) * rowHeight + (rowHeight - BoxSide) / 2;
    return QRect(FBoxesTopLeft.x(), top, BoxSide, BoxSide);
}

QColor LegendOverlay::ColourAt(QPoint widget) const
{
    if (!BarRect().contains(widget) || FBar.isNull())
        return {};
    // At a ratio of 1.5 the bar's last logical pixel, 299, gives column 448 of 450. The clamp
    // keeps the column inside the image whatever the rounding.
    const int column = std::clamp(int((widget.x() - FBarTopLeft.x()) * FBar.devicePixelRatio()), 0, FBar.width() - 1);
    return FBar.pixelColor(column, 0);
}

void LegendOverlay::paintEvent(QPaintEvent*)
{
    // The window may have moved to a screen of another pixel ratio.
    if (FBar.devicePixelRatio() != devicePixelRatioF())
        DrawBar();
    QPainter painter(this);
    painter.fillRect(rect(), FrameColour);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(font());
    painter.drawText(QRect(Padding, Padding, width() - 2 * Padding, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, FTitle);
    // The single row is stretched down to the bar's height.
    painter.drawImage(QRectF(BarRect()), FBar);
    const int tickTop = FBarTopLeft.y() + BarHeight;
    for (const TTick& tick : FTicks) {
        // The same rounding as in Arrange, so the labels stay within the room reserved there.
        const int x = FBarTopLeft.x() + int(std::lround(tick.Share * (BarWidth - 1)));
        painter.drawLine(x, tickTop, x, tickTop + TickLength - 1);
        const int textWidth = metrics.horizontalAdvance(tick.Text);
        painter.drawText(QRect(x - textWidth / 2, tickTop + TickLength, textWidth + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, tick.Text);
    }
    for (std::size_t i = 0; i < FBoxes.size(); ++i) {
        const QRect box = BoxRect(i);
        // A white edge keeps a black or dark box apart from the frame.
        painter.fillRect(box.adjusted(-1, -1, 1, 1), Qt::white);
        painter.fillRect(box, FBoxes[i].Colour);
        // QRect::right() is the last pixel inside the box, hence the + 1 before the gap.
        painter.drawText(QRect(box.right() + 1 + Gap, FBoxesTopLeft.y() + int(i) * metrics.height(),
                               width() - box.right() - Gap, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, FBoxes[i].Label);
    }
}

void LegendOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (OnPointerColour) {
        // Rounded down, not towards zero: a position of -0.4 becomes -1 and stays outside.
        const QPointF p = event->position();
        OnPointerColour(ColourAt(QPoint(qFloor(p.x()), qFloor(p.y()))));
    }
}

void LegendOverlay::leaveEvent(QEvent*)
{
    if (OnPointerLeave)
        OnPointerLeave();
}

bool LegendOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The legend hangs from the viewport's bottom edge, so a new height there has to move it. The
    // event still goes on to the viewport.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowCorner();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorin
