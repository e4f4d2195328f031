// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifPalette.h"

#include "Bitmap.h"

#include <array>

namespace quorin {

namespace {

constexpr int MaximumColours = 256;
constexpr int CubeReds = 6, CubeGreens = 7, CubeBlues = 6;

std::uint32_t PackedAt(const std::uint8_t* bgr)
{
    return std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

// The colours of one frame and their indices: an open-addressed table four
// times the largest palette, so that a probe rarely takes a second step,
// and small enough to stay in the cache, which a map over all 16 million
// colours would not.
class TColourIndex {
public:
    TColourIndex() { FKeys.fill(Free); }

    // The colour's index, a new one for a new colour; -1 once the frame has
    // more colours than a table holds.
    int IndexOf(std::uint32_t colour)
    {
        std::uint32_t slot = (colour * 2654435761u) >> (32 - SlotBits);
        while (FKeys[slot] != Free) {
            if (FKeys[slot] == colour)
                return FValues[slot];
            slot = (slot + 1) & (Slots - 1);
        }
        if (int(FColours.size()) == MaximumColours)
            return -1;
        FKeys[slot] = colour;
        FValues[slot] = std::uint8_t(FColours.size());
        FColours.push_back(colour);
        return FValues[slot];
    }
    const std::vector<std::uint32_t>& Colours() const { return FColours; }

private:
    static constexpr int SlotBits = 10;
    static constexpr std::uint32_t Slots = 1u << SlotBits;
    static constexpr std::uint32_t Free = 0xFFFFFFFFu; // no 24-bit colour
    std::array<std::uint32_t, Slots> FKeys;
    std::array<std::uint8_t, Slots> FValues{};
    std::vector<std::uint32_t> FColours;
};

int TableSizeFor(int colours)
{
    int size = 2;
    while (size < colours)
        size *= 2;
    return size;
}

bool MakeExactFrame(const TBitmap& bitmap, TGifFrame& frame)
{
    TColourIndex index;
    std::uint8_t* out = frame.Indices.data();
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* pixel = bitmap.ScanLine(y);
        // Views have long runs of one colour: the last lookup answers most.
        std::uint32_t last = 0xFFFFFFFFu;
        int lastIndex = 0;
        for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3) {
            const std::uint32_t colour = PackedAt(pixel);
            if (colour != last) {
                lastIndex = index.IndexOf(colour);
                if (lastIndex < 0)
                    return false;
                last = colour;
            }
            *out++ = std::uint8_t(lastIndex);
        }
    }
    frame.Colours.assign(std::size_t(TableSizeFor(int(index.Colours().size()))), TGifColour{});
    for (std::size_t i = 0; i < index.Colours().size(); ++i) {
        const std::uint32_t c = index.Colours()[i];
        frame.Colours[i] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
    }
    return true;
}

// The nearest of `levels` evenly spaced steps from 0 to 255.
int Step(std::uint8_t value, int levels)
{
    return (value * (levels - 1) + 127) / 255;
}

std::uint8_t LevelValue(int step, int levels)
{
    return std::uint8_t((step * 255 + (levels - 1) / 2) / (levels - 1));
}

void MakeCubeFrame(const TBitmap& bitmap, TGifFrame& frame)
{
    frame.Exact = false;
    frame.Colours.assign(MaximumColours, TGifColour{});
    for (int r = 0; r < CubeReds; ++r)
        for (int g = 0; g < CubeGreens; ++g)
            for (int b = 0; b < CubeBlues; ++b)
                frame.Colours[std::size_t((r * CubeGreens + g) * CubeBlues + b)] = {
                    LevelValue(r, CubeReds), LevelValue(g, CubeGreens), LevelValue(b, CubeBlues)};
    std::uint8_t* out = frame.Indices.data();
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* pixel = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x, pixel += 3)
            *out++ = std::uint8_t((Step(pixel[2], CubeReds) * CubeGreens + Step(pixel[1], CubeGreens)) * CubeBlues +
                                  Step(pixel[0], CubeBlues));
    }
}

} // namespace

TGifFrame MakeGifFrame(const TBitmap& bitmap)
{
    TGifFrame frame;
    frame.Indices.resize(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()));
    if (!MakeExactFrame(bitmap, frame))
        MakeCubeFrame(bitmap, frame);
    return frame;
}

} // namespace quorin
