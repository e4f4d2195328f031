// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "IndexThresholds.h"

#include <array>
#include <bit>
#include <cstdint>

namespace quorin {

class TBitmap;

// The chlorophyll scale's constants: index i stands for
// 10 ^ (i * ChlorophyllSlope() + ChlorophyllIntercept) mg/m3.
constexpr std::uint32_t ChlorophyllSlopeBits = 0x3873D8F1; // 5.8137757e-05 log10 units per index
constexpr float ChlorophyllIntercept = -2.0f;              // log10 of 0.01 mg/m3
inline float ChlorophyllSlope() { return std::bit_cast<float>(ChlorophyllSlopeBits); }
// The concentration of index i, as the scale's value table holds it.
float ChlorophyllIndexValue(std::uint32_t index);

// One entry of the colour table: blue, green, red, the byte order of a pixel
// in a 24-bit scanline, so that colouring a pixel is a plain 3-byte copy.
struct TColourEntry {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
};
static_assert(sizeof(TColourEntry) == 3);

// The logarithmic chlorophyll scale from 0.01 to 60 mg/m3 over 65536 colour
// indices: index i stands for 10 ^ (i * ScaleSlope + ScaleIntercept). The
// tables are fixed-size members; they hold zeros until Build() runs, and
// neither building nor looking up allocates anything.
class TColourScale {
public:
    static constexpr int TableSize = 65536;

    // Fills every table and constant; the same values every time.
    void Build();

    // The colour index of a concentration, or -1. Inline: a float product
    // asks it for each of its millions of cells.
    std::int32_t ValueToIndex(float value) const
    {
        if (FFastIndex)
            return FThresholds.Lookup(std::bit_cast<std::uint32_t>(value));
        return SlowValueToIndex(value);
    }
    // The colour of a concentration, black where ValueToIndex gives -1.
    TColourEntry ValueToColour(float value) const { return ColourOf(value); }
    // The same colour as the table entry itself (or a black one), which a
    // painter copies straight into a scanline: a 3-byte value built on the
    // stack first was read back before its bytes had settled, a stall per
    // cell.
    const TColourEntry& ColourOf(float value) const
    {
        const std::int32_t k = ValueToIndex(value);
        return k >= 0 ? ColourTable[std::size_t(k)] : NoColour;
    }
    // The legend bar with its eight ticks, at the bottom centre of the bitmap.
    void DrawColourScale(TBitmap& bitmap) const;

    static constexpr TColourEntry NoColour{};
    std::array<TColourEntry, TableSize> ColourTable{};
    std::array<float, TableSize> HueTable{};
    std::array<float, TableSize> ValueTable{};
    std::int32_t IndexLo = 0;
    std::int32_t IndexHi = 0;
    float ScaleSlope = 0;
    float ScaleIntercept = 0;

private:
    void Compute();
    // ValueToIndex without the thresholds: before the first build, or when
    // they could not be built.
    std::int32_t SlowValueToIndex(float value) const;
    // The index by its definition, through a logarithm in extended precision.
    std::int64_t ExactIndex(float value) const;
    // -1 below the table, TableSize above it.
    static std::int64_t ClampIndex(long double k);

    // The same indices found by table, for the millions of float cells of a
    // product; built with the other tables.
    TIndexThresholds FThresholds;
    bool FFastIndex = false;
};

} // namespace quorin
