// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointerReadout.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProductModel.h"
#include "RGBstuff.h"
#include "Utils.h"
#include "ValueText.h"

namespace quorin {

namespace {
// Reads a displayed colour back into the value it stands for. The colour becomes hue, saturation
// and brightness, grey and dark ones give an empty text, and HueToIndex bisects the hue table for
// an index that the chlorophyll table or the display scale turns into a value. The bitmap versions
// check the bounds and fetch the pixel first. This constant caps that bisection.
constexpr int MaxProbes = 9;

// Fewer decimals as the value grows: 0.05 gets three, 0.5 two, 5 one and 50 none.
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

std::string ChlorophyllText(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const TColourScale& scale)
{
    float h = 0, s = 0, v = 0;
    RGBtoHSV(h, s, v, red, green, blue);
    // A colour without saturation has no meaningful hue, and a very dark one is not read back
    // either.
    if (!(s > 0 && v > 0.1f))
        return {};
    const float c = HueToValue(scale, h);
    return "  Chlorophyll concentration " + FormatFixed(c, DecimalsFor(c)) + " mg/cu.m";
}
} // namespace

std::int32_t HueToIndex(const TColourScale& scale, float hue)
{
    std::int32_t lo = scale.IndexLo, hi = scale.IndexHi;
    // Hues fall as the index rises, so a hue at or below the last entry clamps to IndexHi, and one
    // at or above the first to IndexLo.
    if (hue <= scale.HueTable[std::size_t(hi)])
        return hi;
    if (hue >= scale.HueTable[std::size_t(lo)])
        return lo;
    std::int32_t result = lo;
    // Over indices 0 to 8, a hue equal to entry 6 probes 4, then 6, and stops. Once lo and hi are
    // neighbours, mid rounds down to lo and may move neither bound; the probe limit then ends the
    // loop.
    for (int probe = 0; probe < MaxProbes; ++probe) {
        const std::int32_t mid = (lo + hi) / 2;
        const float m = scale.HueTable[std::size_t(mid)];
        result = mid;
        if (m < hue)
            hi = mid;
        if (m > hue)
            lo = mid;
        if (hi == lo || m == hue)
            break;
    }
    return result;
}

float HueToValue(const TColourScale& scale, float hue)
{
    return scale.ValueTable[std::size_t(HueToIndex(scale, hue))];
}

std::string PositionText(float lat, float lon)
{
    return "  " + LatLonText(lat, lon, 2) + "  ";
}

std::string ConcentrationText(const TBitmap& raster, const TColourScale& scale, std::int32_t x, std::int32_t y)
{
    if (!raster.Is24Bit() || x < 0 || y < 0 || x >= raster.Width() || y >= raster.Height())
        return {};
    // Three bytes a pixel, stored blue, green, red, hence the reversed order below; the 24-bit
    // test above is what makes this step valid.
    const std::uint8_t* pixel = raster.ScanLine(y) + 3 * std::size_t(x);
    return ChlorophyllText(pixel[2], pixel[1], pixel[0], scale);
}

std::string ColourValueText(std::uint8_t red, std::uint8_t green, std::uint8_t blue, const TReadoutScale& scale)
{
    const TProductModel* model = scale.Model;
    if (scale.TableColours)
        return {};
    // Chlorophyll in a chosen scale goes past this branch, because its values then come from the
    // display scale.
    if (!model || (model->Scale == TValueScale::Chlorophyll && !scale.Chosen)) {
        return ChlorophyllText(red, green, blue, scale.Chlorophyll);
    }
    float h = 0, s = 0, v = 0;
    RGBtoHSV(h, s, v, red, green, blue);
    if (!(s > 0 && v > 0.1f))
        return {};
    // The other variables' ramp runs over the same hues at the same indices.
    const double value = scale.Display.IndexValue(HueToIndex(scale.Chlorophyll, h));
    std::string text = "  " + model->Variable + " " + SignificantText(value);
    if (!model->Units.empty())
        text += " " + model->Units;
    return text;
}

std::string ColourValueText(const TBitmap& raster, const TReadoutScale& scale, std::int32_t x, std::int32_t y)
{
    if (!raster.Is24Bit() || x < 0 || y < 0 || x >= raster.Width() || y >= raster.Height())
        return {};
    const std::uint8_t* pixel = raster.ScanLine(y) + 3 * std::size_t(x);
    return ColourValueText(pixel[2], pixel[1], pixel[0], scale);
}

} // namespace quorin
