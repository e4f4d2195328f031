// SPDX-License-Identifier: GPL-3.0-or-later
#include "DivergingPalette.h"

#include <array>
#include <cmath>

namespace quorin {

namespace {

// Colour entries keep the bytes in a scanline's order: blue first.
constexpr TColourEntry Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {blue, green, red}; }

struct TStop {
    float Position; // -1 .. 1, no change at 0
    TColourEntry Colour;
};

// Pure white in the middle: a cell that did not change must read as
// exactly that, not as a faint tint of either side.
constexpr std::array<TStop, 7> Stops = {{
    {-1.00f, Rgb(5, 48, 97)},
    {-0.60f, Rgb(33, 102, 172)},
    {-0.25f, Rgb(146, 197, 222)},
    {0.00f, Rgb(255, 255, 255)},
    {0.25f, Rgb(244, 165, 130)},
    {0.60f, Rgb(178, 24, 43)},
    {1.00f, Rgb(103, 0, 31)},
}};

float Z(float position, bool logarithmic) { return logarithmic ? std::pow(10.0f, position) : position; }

} // namespace

std::shared_ptr<const TCptPalette> DivergingPalette(bool logarithmic)
{
    auto palette = std::make_shared<TCptPalette>();
    for (std::size_t i = 0; i + 1 < Stops.size(); ++i)
        palette->Slices.push_back({Z(Stops[i].Position, logarithmic), Z(Stops[i + 1].Position, logarithmic),
                                   Stops[i].Colour, Stops[i + 1].Colour});
    palette->Below = Stops.front().Colour;
    palette->Above = Stops.back().Colour;
    return palette;
}

} // namespace quorin
