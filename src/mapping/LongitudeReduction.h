// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Longitude reductions into one turn, in single precision.
//
// Adding or subtracting 360 to a single-precision value is exact while its
// magnitude is below 2^27, so there the repeated subtraction equals the
// floating remainder. Beyond that the subtraction rounds, and from 2^33 on it
// no longer changes the value at all, so a loop would never end on a damaged
// input; the remainder is used for every magnitude instead. Non-finite
// longitudes have no reduction: the callers treat them as a fault.
#include <cmath>

namespace quorin {

// Into [-180, 180]; exactly 180 and -180 stay as they are. False only for a
// non-finite value.
inline bool ReduceLongitude(float& lon)
{
    if (!std::isfinite(lon))
        return false;
    if (lon > 180.0f || lon < -180.0f) {
        lon = std::fmod(lon, 360.0f) + 0.0f; // + 0 turns -0 into 0, as the subtraction would
        if (lon > 180.0f)
            lon -= 360.0f;
        else if (lon < -180.0f)
            lon += 360.0f;
    }
    return true;
}

// Into [-180, 180), for the inverse transforms: a value stored as 180 becomes
// -180. False only for a non-finite value.
inline bool ReduceLongitudeInverse(float& lon)
{
    if (!std::isfinite(lon))
        return false;
    if (lon >= 180.0f || lon < -180.0f) {
        lon = std::fmod(lon, 360.0f) + 0.0f;
        if (lon >= 180.0f)
            lon -= 360.0f;
        else if (lon < -180.0f)
            lon += 360.0f;
    }
    return true;
}

// v reduced by whole turns into [0, turn), extended precision.
inline long double WrapIntoTurn(long double v, long double turn)
{
    v = std::fmod(v, turn);
    if (v < 0)
        v += turn;
    if (v >= turn) // v was a tiny negative number
        v -= turn;
    return v;
}

} // namespace quorin
