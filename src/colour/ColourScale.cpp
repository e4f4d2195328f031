// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourScale.h"

#include "Bitmap.h"
#include "ExtendedPrecision.h"
#include "RGBstuff.h"
#include "ScaleLook.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace quorin {

using Ext = long double;
using namespace ScaleLook;

namespace {
// Computes the tables of the logarithmic chlorophyll scale and draws its legend. Build runs
// Compute once and copies the result; Compute sets the slope and intercept first, because the
// thresholds and tables are derived from them. Looking up a value goes from concentration to
// index, and the tables go from index to value, colour and hue. The legend uses both directions,
// so the scale has to be built before it is drawn.
constexpr Ext RampLow = 0.01L;
constexpr Ext RampHigh = 60.0L;
constexpr std::uint8_t OutsideGrey = 24;

constexpr const char* TickTexts[] = {"0.01", "0.03", "0.1", "0.3", "1", "3", "10", "30"};
} // namespace

float ChlorophyllIndexValue(std::uint32_t index)
{
    // The exponent is rounded to float before the power is taken; index 0 gives 10 ^ -2 = 0.01.
    const float e = static_cast<float>(static_cast<Ext>(index) * ChlorophyllSlope() + ChlorophyllIntercept);
    return TenToThe(e);
}

void TColourScale::Build()
{
    // The tables follow from the scale's constants alone and are the same at
    // every build: they are computed once in a process, and every later
    // build (two for a load) is a copy.
    static const std::unique_ptr<const TColourScale> computed = [] {
        // The three tables take 65536 * 11 = 720896 bytes, which a local object would put on the
        // stack.
        auto scale = std::make_unique<TColourScale>();
        scale->Compute();
        return scale;
    }();
    *this = *computed;
}

void TColourScale::Compute()
{
    ScaleIntercept = ChlorophyllIntercept;
    ScaleSlope = ChlorophyllSlope();
    const float lo = static_cast<float>((std::log10(RampLow) - ScaleIntercept) / ScaleSlope);
    // For 60 this is (1.77815 + 2) / 5.8137757e-05, about 64986.2, so IndexHi becomes 64986.
    const float hi = static_cast<float>((std::log10(RampHigh) - ScaleIntercept) / ScaleSlope);
    IndexLo = static_cast<std::int32_t>(std::nearbyint(lo));
    IndexHi = static_cast<std::int32_t>(std::nearbyint(hi));
    // The estimates only shorten the walk to each threshold: double precision
    // serves them.
    FFastIndex = FThresholds.Build(
        [this](float v) { return v > 0 ? ClampIndex(NearestScaleIndex(v, ScaleIntercept, ScaleSlope)) : -1; },
        [this](std::int64_t k) { return static_cast<float>(std::pow(10.0, (static_cast<double>(k) - 0.5) * ScaleSlope + ScaleIntercept)); });

    for (int i = 0; i < TableSize; ++i) {
        ValueTable[i] = ChlorophyllIndexValue(std::uint32_t(i));

        // The position along the ramp, 0 at lo and 1 at hi. Indices from 64987 up lie beyond 1 and
        // keep the grey.
        const float f = static_cast<float>((static_cast<Ext>(i) - lo) / (static_cast<Ext>(hi) - lo));
        TColourEntry entry{OutsideGrey, OutsideGrey, OutsideGrey};
        if (!(f < 0 || f > 1)) {
            const float h = static_cast<float>(HueAtLow - HueFall * static_cast<Ext>(f));
            float r = 0, g = 0, b = 0;
            HSVtoRGB(r, g, b, h, RampSaturation, RampValue);
            entry = {ToByte(b), ToByte(g), ToByte(r)};
        }
        ColourTable[i] = entry;

        float hue = 0, s = 0, v = 0;
        // The hue is taken back from the stored bytes, so it includes their rounding and also
        // covers the grey entries.
        RGBtoHSV(hue, s, v, entry.Red, entry.Green, entry.Blue);
        HueTable[i] = hue;
    }
}

std::int64_t TColourScale::ExactIndex(float value) const
{
    // The nearest index: 1 mg/m3 gives 2 / 5.8137757e-05, about 34401.05, hence 34401.
    return ClampIndex(std::nearbyint((std::log10(static_cast<Ext>(value)) - ScaleIntercept) / ScaleSlope));
}

std::int64_t TColourScale::ClampIndex(long double k)
{
    // The limits are tested before the cast, since an infinite or huge k does not fit an integer.
    if (k < 0)
        return -1;
    return k > TableSize ? TableSize : static_cast<std::int64_t>(k);
}

std::int32_t TColourScale::SlowValueToIndex(float value) const
{
    // The negated tests also turn away NaN, and a slope still 0 before the first build.
    if (!(ScaleSlope > 0) || !(value > 0))
        return -1;
    const std::int64_t k = ExactIndex(value);
    // ClampIndex may return TableSize, one past the last entry, so that becomes -1 too.
    return k < 0 || k > TableSize - 1 ? -1 : static_cast<std::int32_t>(k);
}

void TColourScale::DrawColourScale(TBitmap& bitmap) const
{
    TCanvas& canvas = bitmap.Canvas();
    const int h = bitmap.Height();
    // Bar column 0 takes entry 0 and column BarWidth - 1 takes entry 65535; the int product holds
    // for i up to 32768.
    const int left = DrawLegendBar(bitmap, [this](int i) -> const TColourEntry& { return ColourTable[std::size_t((i * 65535) / (BarWidth - 1))]; });

    canvas.Pen.Color = clWhite;
    canvas.Font.Color = clWhite;
    for (const char* text : TickTexts) {
        try {
            // The tick numbers are read with "." whatever the user's locale.
            float v = 0;
            const std::size_t length = std::strlen(text);
            std::from_chars(text, text + length, v);
            // The inverse of the bar's mapping, so a tick stands under its own colour: 1 has index
            // 34401 and falls about 52% along the bar.
            const int x = left + (ValueToIndex(v) * (BarWidth - 1)) / 65535;
            canvas.MoveTo(x, h - TickTop);
            canvas.LineTo(x, h - BarBottom);
            canvas.TextOut(x - canvas.TextWidth(text) / 2, h - TickTop, text);
        } catch (...) {
            // A tick that cannot be drawn is left out; the others still are.
        }
    }
}

} // namespace quorin
