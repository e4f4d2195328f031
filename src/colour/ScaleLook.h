#pragma once
#include <cmath>
#include <cstdint>

// What every colour scale shares: the hue ramp's colours and the legend's
// place at the bottom centre of the picture, so that the chlorophyll legend
// and those of other variables look alike.
namespace quorin::ScaleLook {

constexpr float HueAtLow = 350.0f;
constexpr float HueFall = 340.0f;
constexpr float RampSaturation = 0.8f;
constexpr float RampValue = 1.0f;

inline std::uint8_t ToByte(float unit)
{
    return static_cast<std::uint8_t>(std::nearbyint(255 * static_cast<long double>(unit)));
}

// The legend's geometry, relative to the bitmap's bottom edge.
constexpr int BarWidth = 500;
constexpr int BarTop = 105;
constexpr int BarBottom = 65;
constexpr int FrameBottom = 27;
constexpr int FrameTop = 113;
constexpr int FrameSide = 13;
constexpr int TickTop = 58;

} // namespace quorin::ScaleLook
