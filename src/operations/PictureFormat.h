// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

namespace quorin {

// The files a picture export writes; which extension names which is the
// output formats' registry's business.
enum class TPictureFormat : std::uint8_t {
    GeoTiff, // RGBA bytes in the view's own projection
    Kmz,     // a ground overlay on longitude and latitude, and its legend
};

} // namespace quorin
