// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ellipsoid constants of the transverse Mercator grid.

namespace quorin {

inline constexpr float Wgs84SemiMajor = 6378137.0f;  // metres
inline constexpr float Wgs84SemiMinor = 6356752.5f;  // metres
inline constexpr float UtmScaleFactor = 0.9996f;     // on the central meridian

} // namespace quorin
