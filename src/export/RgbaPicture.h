// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace quorin {

// A picture as the picture exports take it: red, green, blue and alpha
// bytes, row after row from the top, no padding. Alpha 0 marks a pixel that
// shows nothing (no world, or beyond the product's grid), 255 one that does.
struct TRgbaPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;

    // Whether every pixel shows something: such a picture needs no alpha.
    bool Opaque() const
    {
        for (std::size_t i = 3; i < Pixels.size(); i += 4)
            if (Pixels[i] != 255)
                return false;
        return true;
    }
};

// A picture handed over a row at a time, so that a large one need never be
// held whole as RGBA: Row writes row `row`'s Width * 4 bytes (as in
// TRgbaPicture) into `rgba`. The rows are asked for from the top, each once.
struct TRgbaRows {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::function<void(std::int32_t row, std::uint8_t* rgba)> Row;
};

} // namespace quorin
