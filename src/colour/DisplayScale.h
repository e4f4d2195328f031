// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"
#include "ScaleChoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace quorin {

class TBitmap;

// The chlorophyll scale's hue ramp stretched over another variable's display
// range, linearly or logarithmically: the colours of variables other than
// chlorophyll (temperature, Kd_490, PAR, ...), and their legend.
class TDisplayScale {
public:
    // The ramp's entries, the chlorophyll table's indices 0 to 64986.
    static constexpr int RampSize = 64987;

    // `min` < `max`; a logarithmic scale needs min > 0.
    void Build(bool logarithmic, float min, float max);
    // A scale the person chose (not the product's own): the hue ramp or the
    // colour table over its range; below and above the range the ends of
    // the ramp, or the table's B and F colours; missing values black or the
    // table's N colour. A table's z values are data values: on a
    // logarithmic scale they lie along the ramp by their logarithms. A
    // stretched table keeps each slice's share of the ramp, measured as the
    // scale measures (by logarithms when it is logarithmic and the table's
    // z values are all above 0).
    void BuildChosen(const TResolvedScale& scale);

    // The ramp's colour for a value within the range; the out-of-range grey
    // (24, 24, 24) outside it; black for NaN and where a logarithmic scale
    // meets a value of 0 or less.
    TColourEntry ValueToColour(float value) const { return ColourOf(value); }
    // The same colour as an entry that a painter copies straight into a
    // scanline, as the chlorophyll scale's ColourOf.
    const TColourEntry& ColourOf(float value) const
    {
        if (!(value >= FMin && (!FLogarithmic || value > 0)))
            return value != value ? FMissing : FLogarithmic && !(value > 0) ? FNotPositive : FBelow;
        if (value > FMax)
            return FAbove;
        return FRamp[std::size_t(RampIndex(value))];
    }

    // The ramp index of a value within the range: a multiply-add on the
    // value (or its logarithm) rounded to the nearest index.
    int RampIndex(float value) const
    {
        const double position = FLogarithmic ? double(std::log2(value)) : double(value);
        const long k = std::lrint(position * FSlope + FOffset);
        return int(std::clamp<long>(k, 0, RampSize - 1));
    }

    // The value a ramp index stands for: the inverse of RampIndex, for a
    // read-out of the colours.
    double IndexValue(int index) const
    {
        const double position = FSlope != 0 ? (index - FOffset) / FSlope : double(FMin);
        return FLogarithmic ? std::exp2(position) : position;
    }

    // The legend bar at the bottom centre of the bitmap, as the chlorophyll
    // legend is drawn, labelled with the range and the units.
    void DrawLegend(TBitmap& bitmap, const std::string& units) const;
    // The values the legend marks: round numbers inside the range.
    std::vector<double> TickValues() const;

    bool Logarithmic() const { return FLogarithmic; }
    float Min() const { return FMin; }
    float Max() const { return FMax; }
    const std::array<TColourEntry, RampSize>& Ramp() const { return FRamp; }
    // The colours of values below and above the range, and of missing ones.
    const TColourEntry& BelowColour() const { return FBelow; }
    const TColourEntry& AboveColour() const { return FAbove; }
    const TColourEntry& MissingColour() const { return FMissing; }

private:
    static constexpr std::uint8_t OutsideGrey = 24;
    static constexpr TColourEntry NoColour{};
    static constexpr TColourEntry OutsideColour{OutsideGrey, OutsideGrey, OutsideGrey};
    void BuildRamp();
    void FillFromPalette(const TCptPalette& palette, bool stretched);

    bool FLogarithmic = false;
    float FMin = 0;
    float FMax = 1;
    // Ramp index = position * FSlope + FOffset, the position being the
    // value, or its base-2 logarithm on a logarithmic scale.
    double FSlope = 0;
    double FOffset = 0;
    bool FRampBuilt = false;
    std::array<TColourEntry, RampSize> FRamp{};
    // The product's own scale: the out-of-range grey, and black for missing
    // values and for those a logarithm cannot take.
    TColourEntry FBelow = OutsideColour;
    TColourEntry FAbove = OutsideColour;
    TColourEntry FMissing = NoColour;
    TColourEntry FNotPositive = NoColour;
};

} // namespace quorin
