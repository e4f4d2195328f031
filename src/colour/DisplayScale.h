#pragma once
#include "ColourScale.h"

#include <string>

namespace quorin {

class TBitmap;

// The chlorophyll scale's hue ramp stretched over another variable's display
// range, linearly or logarithmically: the colours of variables other than
// chlorophyll (temperature, Kd_490, PAR, ...), and their legend.
class TDisplayScale {
public:
    // `min` < `max`; a logarithmic scale needs min > 0.
    void Build(bool logarithmic, float min, float max);

    // The ramp's colour for a value within the range; the out-of-range grey
    // (24, 24, 24) outside it; black for NaN and where a logarithmic scale
    // meets a value of 0 or less.
    TColourEntry ValueToColour(float value) const;

    // The legend bar at the bottom centre of the bitmap, as the chlorophyll
    // legend is drawn, labelled with the range and the units.
    void DrawLegend(TBitmap& bitmap, const std::string& units) const;

    bool Logarithmic() const { return FLogarithmic; }
    float Min() const { return FMin; }
    float Max() const { return FMax; }

private:
    bool FLogarithmic = false;
    float FMin = 0;
    float FMax = 1;
};

} // namespace quorin
