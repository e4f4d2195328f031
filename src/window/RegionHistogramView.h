// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RegionHistogram.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorin {

// The colours of a histogram's bars: each bin's from the colour scale in
// use at the bin's middle, the scale's own colours of the values below and
// above its range and of the missing cells.
struct TBarColours {
    std::vector<QColor> Bins;
    QColor Below;
    QColor Above;
    QColor Missing;
    QString AxisTitle; // "chlor_a (mg m^-3)"
};

// A region's histogram: a bar a bin on the colour scale's axis (a
// logarithmic one for a variable that varies by factors), the values
// below and above the axis as bars of their own at its ends, and the
// missing cells apart, as a labelled count beside them.
class RegionHistogramView : public QWidget {
public:
    explicit RegionHistogramView(QWidget* parent = nullptr);

    void ShowHistogram(std::optional<TRegionHistogram> histogram, std::uint64_t missing, TBarColours colours);
    void Clear();
    const std::optional<TRegionHistogram>& Histogram() const { return FHistogram; }

    QSize sizeHint() const override { return {340, 220}; }
    QSize minimumSizeHint() const override { return {220, 140}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<TRegionHistogram> FHistogram;
    std::uint64_t FMissing = 0;
    TBarColours FColours;
};

} // namespace quorin
