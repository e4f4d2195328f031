// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointerReadout.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "RGBstuff.h"
#include "Utils.h"

namespace quorin {

namespace {
constexpr int MaxProbes = 9;

// Fewer decimals as the value grows: 0.0596 gets three, 0.5 two, 5 one and 50 none. Each limit
// belongs to the coarser step, so exactly 1 gets one decimal.
int DecimalsFor(float concentration)
{
    const long double c = concentration;
    if (c < 0.1L)
        return 3;
    if (c < 1.0L)
        return 2;
    if (c < 10.0L)
        return 1;
    return 0;
}
} // namespace

// Hues fall as the index rises, so a hue at or below the one at IndexHi takes that end's value,
// and likewise at IndexLo. In between, the value of the last index probed is returned, without
// interpolation.
float HueToValue(const TColourScale& scale, float hue)
{
    std::int32_t lo = scale.IndexLo, hi = scale.IndexHi;
    if (hue <= scale.HueTable[std::size_t(hi)])
        return scale.ValueTable[std::size_t(hi)];
    if (hue >= scale.HueTable[std::size_t(lo)])
        return scale.ValueTable[std::size_t(lo)];
    float result = 0;
    for (int probe = 0; probe < MaxProbes; ++probe) {
        const std::int32_t mid = (lo + hi) / 2;
        const float m = scale.HueTable[std::size_t(mid)];
        result = scale.ValueTable[std::size_t(mid)];
        if (m < hue)
            hi = mid;
        if (m > hue)
            lo = mid;
        if (hi == lo || m == hue)
            break;
    }
    return result;
}

std::string PositionText(float lat, float lon)
{
    return "  " + LatLonText(lat, lon, 2) + "  ";
}

std::string ConcentrationText(const TBitmap& raster, const TColourScale& scale, std::int32_t x, std::int32_t y)
{
    // The bounds are checked before the scanline is touched.
    if (!raster.Is24Bit() || x < 0 || y < 0 || x >= raster.Width() || y >= raster.Height())
        return {};
    // A 24-bit pixel is stored blue, green, red, hence the reversed order in the call below.
    const std::uint8_t* pixel = raster.ScanLine(y) + 3 * std::size_t(x);
    float h = 0, s = 0, v = 0;
    RGBtoHSV(h, s, v, pixel[2], pixel[1], pixel[0]);
    // Written as a negation so that a NaN saturation is turned away too.
    if (!(s > 0 && v > 0.1f))
        return {};
    const float c = HueToValue(scale, h);
    return "  Chlorophyll concentration " + FormatFixed(c, DecimalsFor(c)) + " mg/cu.m";
}

} // namespace quorin
