#include "DisplayScale.h"

#include "Bitmap.h"

#include <cmath>

namespace quorin {

void TDisplayScale::Build(bool logarithmic, float min, float max)
{
    FLogarithmic = logarithmic;
    FMin = min;
    FMax = max;
}

TColourEntry TDisplayScale::ValueToColour(float) const
{
    return {};
}

void TDisplayScale::DrawLegend(TBitmap&, const std::string&) const {}

} // namespace quorin
