// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayScale.h"

#include "Bitmap.h"
#include "RGBstuff.h"
#include "ScaleLook.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorin {

using Ext = long double;
using namespace ScaleLook;

namespace {

// The ends of the chlorophyll scale's ramp, in table indices.
float RampLowIndex()
{
    // Table index k stands for log10(value) = intercept + slope * k; this solves for k at 0.01,
    // and RampHighIndex does so at 60.
    return static_cast<float>((std::log10(0.01L) - ChlorophyllIntercept) / ChlorophyllSlope());
}

float RampHighIndex()
{
    return static_cast<float>((std::log10(60.0L) - ChlorophyllIntercept) / ChlorophyllSlope());
}

constexpr int MostTicks = 8;

// Base 2 has to match RampIndex and IndexValue, which apply the slope and offset fitted with it to
// std::log2 and undo them with std::exp2.
Ext Position(Ext value, bool logarithmic)
{
    return logarithmic ? std::log2(value) : value;
}

// 1, 2 or 5 times a power of ten: the first at least `raw`.
Ext NiceStep(Ext raw)
{
    // For raw = 0.3 the power is 0.1; 0.1 and 0.2 fall short and 0.5 is returned. The small slack
    // keeps a raw step that rounding left just above 2 from jumping to 5.
    const Ext power = std::pow(10.0L, std::floor(std::log10(raw)));
    for (const Ext m : {1.0L, 2.0L, 5.0L, 10.0L})
        if (m * power >= raw * (1 - 1e-9L))
            return m * power;
    return 10 * power;
}

std::vector<double> LinearTicks(Ext low, Ext high)
{
    std::vector<double> ticks;
    const Ext step = NiceStep((high - low) / 5);
    if (!(step > 0) || !std::isfinite(step))
        return ticks;
    const Ext tolerance = step * 1e-6L;
    // Each tick is a whole multiple of the step, so errors do not add up. From -1 to 9 by 2 the
    // first k is -0, and the test for 0 keeps its label from reading '-0'.
    for (Ext k = std::ceil((low - tolerance) / step); k * step <= high + tolerance && ticks.size() < 16; ++k)
        ticks.push_back(double(k * step == 0 ? 0 : k * step));
    return ticks;
}

// Powers of ten inside the range, with 2 and 5 times them when the range is
// short enough to leave room; a range within one decade gets linear ticks.
std::vector<double> LogarithmicTicks(Ext low, Ext high)
{
    const Ext tolerance = 1e-6L;
    const int first = int(std::floor(std::log10(low))), last = int(std::ceil(std::log10(high)));
    // The densest set that leaves 2 to 8 ticks wins: 0.01 to 60 gives 12 with 1, 2, 5 and then 8
    // with 1, 3. Powers alone are the last try, and fewer than two of them hand the range to
    // LinearTicks, as for 2 to 4.
    for (const std::vector<Ext>& multiples : {std::vector<Ext>{1, 2, 5}, std::vector<Ext>{1, 3}, std::vector<Ext>{1}}) {
        std::vector<double> ticks;
        for (int e = first; e <= last; ++e)
            for (const Ext m : multiples) {
                const Ext v = m * std::pow(10.0L, e);
                if (v >= low * (1 - tolerance) && v <= high * (1 + tolerance))
                    ticks.push_back(double(v));
            }
        if (ticks.size() <= MostTicks && (ticks.size() >= 2 || multiples.size() == 1))
            return ticks.size() >= 2 ? ticks : LinearTicks(low, high);
    }
    // Reached when powers of ten alone number more than MostTicks.
    return LinearTicks(low, high);
}

// A tick's text with as many decimals as its step needs, "." whatever the
// locale.
std::string TickText(double value, int decimals)
{
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

int DecimalsFor(double value)
{
    // The digits a round number needs: 0.05 two, 2.5 one, 300 none.
    for (int decimals = 0; decimals < 12; ++decimals) {
        const Ext scaled = static_cast<Ext>(value) * std::pow(10.0L, decimals);
        if (std::fabs(scaled - std::nearbyint(scaled)) <= 1e-6L * std::max<Ext>(1, std::fabs(scaled)))
            return decimals;
    }
    return 12;
}

} // namespace

void TDisplayScale::BuildRamp()
{
    const float lo = RampLowIndex(), hi = RampHighIndex();
    for (int i = 0; i < RampSize; ++i) {
        const float f = static_cast<float>((static_cast<Ext>(i) - lo) / (static_cast<Ext>(hi) - lo));
        const float h = static_cast<float>(HueAtLow - HueFall * static_cast<Ext>(std::clamp(f, 0.0f, 1.0f)));
        float r = 0, g = 0, b = 0;
        HSVtoRGB(r, g, b, h, RampSaturation, RampValue);
        FRamp[std::size_t(i)] = {ToByte(b), ToByte(g), ToByte(r)};
    }
    // The ramp does not depend on the range, so later calls of Build keep it until FillFromPalette
    // overwrites it.
    FRampBuilt = true;
}

void TDisplayScale::Build(bool logarithmic, float min, float max)
{
    if (!FRampBuilt)
        BuildRamp();
    // Undoes the colours an earlier BuildChosen may have left in this object.
    FBelow = FAbove = OutsideColour;
    FMissing = FNotPositive = NoColour;
    FLogarithmic = logarithmic;
    FMin = min;
    FMax = max;
    const Ext lo = RampLowIndex(), hi = RampHighIndex();
    const Ext from = Position(min, logarithmic), to = Position(max, logarithmic);
    // A range without width puts every value in it at the ramp's low end.
    const Ext slope = to > from ? (hi - lo) / (to - from) : 0;
    FSlope = double(slope);
    // Makes the ends meet: with a range that has width, from * slope + offset is lo and to * slope
    // + offset is hi.
    FOffset = double(lo - from * slope);
}

void TDisplayScale::BuildChosen(const TResolvedScale& scale)
{
    // Build goes first: FillFromPalette needs the range, slope and offset it sets, and the end
    // colours below are read from the finished ramp.
    Build(scale.Logarithmic, scale.Min, scale.Max);
    if (scale.Palette)
        FillFromPalette(*scale.Palette, scale.Stretched);
    FBelow = FNotPositive = FRamp.front();
    FAbove = FRamp.back();
    if (scale.Palette) {
        FBelow = FNotPositive = scale.Palette->Below.value_or(FBelow);
        FAbove = scale.Palette->Above.value_or(FAbove);
        FMissing = scale.Palette->Missing.value_or(FMissing);
    }
}

void TDisplayScale::FillFromPalette(const TCptPalette& palette, bool stretched)
{
    // The hue ramp is built again when a scale without a table follows.
    FRampBuilt = false;
    // Low is the table's smallest value, so testing it covers the whole table.
    const bool logShares = FLogarithmic && palette.Low() > 0;
    const Ext from = Position(FMin, FLogarithmic), to = Position(FMax, FLogarithmic);
    const Ext tableFrom = Position(palette.Low(), logShares), tableTo = Position(palette.High(), logShares);
    for (int i = 0; i < RampSize; ++i) {
        const Ext value = IndexValue(i);
        Ext z = value;
        if (stretched) {
            // On a logarithmic scale from 0.5 to 2 with a table from 0.1 to 10, the value 1 has
            // share 0.5, position 0 and so z = 1, the table's own middle.
            const Ext share = to > from ? (Position(value, FLogarithmic) - from) / (to - from) : 0;
            const Ext position = tableFrom + share * (tableTo - tableFrom);
            z = logShares ? std::exp2(position) : position;
        }
        FRamp[std::size_t(i)] = palette.ColourAt(static_cast<float>(z));
    }
}

std::vector<double> TDisplayScale::TickValues() const
{
    if (!(FMin < FMax) || (FLogarithmic && !(FMin > 0)))
        return {};
    return FLogarithmic ? LogarithmicTicks(FMin, FMax) : LinearTicks(FMin, FMax);
}

void TDisplayScale::DrawLegend(TBitmap& bitmap, const std::string& units) const
{
    TCanvas& canvas = bitmap.Canvas();
    const int h = bitmap.Height();
    const int left = DrawLegendBar(bitmap, [this](int i) -> const TColourEntry& { return FRamp[std::size_t((i * (RampSize - 1)) / (BarWidth - 1))]; });

    canvas.Pen.Color = clWhite;
    canvas.Font.Color = clWhite;
    const std::vector<double> ticks = TickValues();
    // Linear labels share the largest count, as in 0.0, 0.5, 1.0; logarithmic ones can span
    // decades, so each takes its own, as in 0.05 and 10.
    int decimals = 0;
    for (double v : ticks)
        decimals = std::max(decimals, FLogarithmic ? 0 : DecimalsFor(v));
    int textHeight = 0;
    int freeFrom = left - FrameSide;
    for (double v : ticks) {
        const std::string text = TickText(v, FLogarithmic ? DecimalsFor(v) : decimals);
        // The bar shows the whole ramp, so a tick is placed by its ramp index and not by its share
        // of the range; this reverses the mapping given to DrawLegendBar.
        const int x = left + (RampIndex(float(v)) * (BarWidth - 1)) / (RampSize - 1);
        canvas.MoveTo(x, h - TickTop);
        canvas.LineTo(x, h - BarBottom);
        const int width = canvas.TextWidth(text);
        // A label that would run into the one before is left out; its tick
        // still shows.
        if (x - width / 2 < freeFrom)
            continue;
        canvas.TextOut(x - width / 2, h - TickTop, text);
        freeFrom = x - width / 2 + width + 4;
        textHeight = std::max(textHeight, canvas.TextHeight(text));
    }
    if (!units.empty()) {
        // The units sit below the labels; when no label was drawn, their own height sets the
        // distance.
        const int top = h - TickTop + (textHeight > 0 ? textHeight : canvas.TextHeight(units));
        canvas.TextOut(left + (BarWidth - canvas.TextWidth(units)) / 2, top, units);
    }
}

} // namespace quorin
