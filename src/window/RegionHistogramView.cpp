// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionHistogramView.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

QString AxisNumber(double value)
{
    return QString::number(value, 'g', 3);
}

// Where the axis is labelled: its ends, and between them each power of ten
// on a logarithmic axis or three evenly spaced values on a linear one.
std::vector<double> AxisMarks(const TRegionHistogram& h)
{
    std::vector<double> marks{h.Low};
    if (h.Logarithmic) {
        for (double p = std::ceil(std::log10(h.Low)); p < std::log10(h.High); ++p)
            if (const double v = std::pow(10.0, p); v > h.Low * 1.5 && v < h.High / 1.5)
                marks.push_back(v);
    } else {
        for (int k = 1; k < 4; ++k)
            marks.push_back(h.Low + (h.High - h.Low) * k / 4);
    }
    marks.push_back(h.High);
    return marks;
}

} // namespace

RegionHistogramView::RegionHistogramView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RegionHistogramView::ShowHistogram(std::optional<TRegionHistogram> histogram, std::uint64_t missing,
                                        TBarColours colours)
{
    FHistogram = std::move(histogram);
    FMissing = missing;
    FColours = std::move(colours);
    update();
}

void RegionHistogramView::Clear()
{
    FHistogram.reset();
    FMissing = 0;
    update();
}

void RegionHistogramView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    if (!FHistogram) {
        painter.drawText(rect(), Qt::AlignCenter, "No histogram");
        return;
    }
    const TRegionHistogram& h = *FHistogram;
    std::uint64_t most = std::max<std::uint64_t>({1, h.Below, h.Above});
    for (std::uint64_t count : h.Counts)
        most = std::max(most, count);

    // The missing cells' box at the right, the bars left of it: below, the
    // bins, above, with a gap between the ends and the bins.
    const QString missingText = QString("missing\n%1").arg(FMissing);
    const int missingWidth = metrics.horizontalAdvance(QString("missing %1").arg(FMissing)) / 2 + 24;
    const int left = metrics.horizontalAdvance(QString::number(most)) + 8;
    const int top = line / 2 + 2, bottom = height() - 3 * line - 8;
    const int right = width() - missingWidth - 12;
    if (bottom - top < 20 || right - left < 60)
        return;
    const int bins = int(h.Counts.size());
    const double slot = double(right - left) / (bins + 4); // an end bar and a gap each side
    const auto barTop = [&](std::uint64_t count) { return bottom - int(std::lround(double(count) / double(most) * (bottom - top))); };
    const auto bar = [&](double x0, double x1, std::uint64_t count, const QColor& colour) {
        const QRectF r(QPointF(x0, barTop(count)), QPointF(x1, bottom));
        painter.fillRect(r, colour);
        if (count > 0 && x1 - x0 >= 3)
            painter.drawRect(r);
    };
    painter.setPen(QPen(palette().mid().color(), 0));
    bar(left, left + slot, h.Below, FColours.Below);
    bar(right - slot, right, h.Above, FColours.Above);
    const double binsLeft = left + 2 * slot, binsRight = right - 2 * slot;
    const double binWidth = (binsRight - binsLeft) / std::max(1, bins);
    for (int k = 0; k < bins; ++k)
        bar(binsLeft + k * binWidth, binsLeft + (k + 1) * binWidth, h.Counts[std::size_t(k)],
            std::size_t(k) < FColours.Bins.size() ? FColours.Bins[std::size_t(k)] : palette().mid().color());

    // The axes: counts up the left, the values along the bins.
    painter.setPen(palette().text().color());
    painter.drawLine(QPointF(left - 3, bottom), QPointF(right, bottom));
    painter.drawLine(QPointF(left - 3, top), QPointF(left - 3, bottom));
    painter.drawText(QRect(0, top - line / 2, left - 6, line), Qt::AlignRight | Qt::AlignVCenter, QString::number(most));
    painter.drawText(QRect(0, bottom - line / 2, left - 6, line), Qt::AlignRight | Qt::AlignVCenter, "0");
    const auto xOf = [&](double value) {
        const double share = h.Logarithmic ? (std::log10(value) - std::log10(h.Low)) / (std::log10(h.High) - std::log10(h.Low))
                                           : (value - h.Low) / (h.High - h.Low);
        return binsLeft + share * (binsRight - binsLeft);
    };
    for (double mark : AxisMarks(h)) {
        const double x = xOf(mark);
        painter.drawLine(QPointF(x, bottom), QPointF(x, bottom + 4));
        painter.drawText(QRectF(x - 40, bottom + 4, 80, line), Qt::AlignHCenter | Qt::AlignTop, AxisNumber(mark));
    }
    // The end bars' names under the axis's labels, the axis's title below.
    const int under = bottom + 4 + line;
    painter.drawText(QRect(left - 3, under, right - left, line), Qt::AlignLeft | Qt::AlignTop, "below");
    painter.drawText(QRect(left, under, right - left, line), Qt::AlignRight | Qt::AlignTop, "above");
    painter.drawText(QRect(left, under + line, right - left, line), Qt::AlignHCenter | Qt::AlignTop,
                     FColours.AxisTitle + (h.Logarithmic ? ", log axis" : ""));

    // The missing cells apart: they have no value to stand on the axis.
    const QRect box(right + 12, top + (bottom - top) / 2 - line, missingWidth, 2 * line + 8);
    painter.fillRect(box, FColours.Missing);
    painter.setPen(FColours.Missing.lightness() < 128 ? Qt::white : Qt::black);
    painter.drawText(box, Qt::AlignCenter, missingText);
}

} // namespace quorin
