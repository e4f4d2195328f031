// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind-specific branches behind TMapping's three transforms. Each family
// lives in its own file, forward and inverse side by side.
//
// A forward branch computes pixel coordinates (frames applied) and says how
// far it got: `written` counts the outputs it computed before a fault (X
// first, then Y) and `result` whether they hold a projected position. The
// plane functions give the normalised plane coordinates before any frame.
#include <cstdint>

#include "FpGuard.h"
#include "ZelMapping.h"

namespace quorin::kinds {

struct TForward {
    long double X = 0, Y = 0;
    std::uint8_t written = 0; // 0 none, 1 X only, 2 both
    bool result = false;
};

// Plane coordinates in normalised units, x east and y north of the view
// centre. `valid`: x and y were computed; `result`: they are a projection
// (the gnomonic centre is valid but not a result).
struct TPlane {
    long double x = 0, y = 0;
    bool valid = false;
    bool result = false;
};

struct TInverse {
    float Lon = 0, Lat = 0;
    std::uint8_t written = 0; // 0 none, 1 Lon only, 2 both
    bool result = false;
};

inline TPlane Projected(long double x, long double y) { return {x, y, true, true}; }
inline TPlane NotProjected() { return {}; }
inline TInverse Located(float lon, float lat) { return {lon, lat, 2, true}; }
inline TInverse NotLocated() { return {}; }

// Frames between plane and pixel coordinates.
TForward StandardFrame(const TMapping& m, const TPlane& p);
TForward HeightFrame(const TMapping& m, const TPlane& p);
// Pixel coordinates with the offsets removed.
struct TPixel {
    long double X = 0, Y = 0;
};
TPixel RemoveOffsets(const TMapping& m, std::int32_t X, std::int32_t Y);
TPlane StandardFrameInverse(const TMapping& m, TPixel p);
TPlane HeightFrameInverse(const TMapping& m, TPixel p);

// Cylindrical kinds 1, 2 (and 14), 5, 6: computed straight in pixels.
TForward CylEquidistantFullForward(const TMapping& m, float Lon, float Lat);
TInverse CylEquidistantFullInverse(const TMapping& m, TPixel p);
TForward CylEquidistantZoomedForward(const TMapping& m, float Lon, float Lat);
TInverse CylEquidistantZoomedInverse(const TMapping& m, TPixel p);
TForward MercatorFullForward(const TMapping& m, float Lon, float Lat);
TInverse MercatorFullInverse(const TMapping& m, TPixel p);
// Kind 6 also reports whether the pixel lies on the raster; the caller tests
// that on the delivered (rounded or real) values.
TForward MercatorZoomedForward(const TMapping& m, float Lon, float Lat);
TInverse MercatorZoomedInverse(const TMapping& m, TPixel p);

// Azimuthal kinds 3 and 4, 7, 8, 11, 13 (plane before rotation).
TPlane AzimuthalEquidistantPlane(const TMapping& m, float Lon, float Lat);
TInverse AzimuthalEquidistantInverse(const TMapping& m, TPlane p);
TPlane OrthographicPlane(const TMapping& m, float Lon, float Lat);
TInverse OrthographicInverse(const TMapping& m, TPlane p);
TPlane LinearisedOrthographicPlane(const TMapping& m, float Lon, float Lat);
TPlane GnomonicPlane(const TMapping& m, float Lon, float Lat);
TInverse GnomonicInverse(const TMapping& m, TPlane p);
TPlane GreatCirclePlane(const TMapping& m, float Lon, float Lat);
TInverse GreatCircleInverse(const TMapping& m, TPlane p);
// Turns the plane of kinds 3, 4, 7, 8 and 11 by Rotation.
TPlane Rotate(const TMapping& m, TPlane p);

// Kind 9 (height frame), kind 10 and kind 12 (standard frame; the plane of
// kind 12 is the whole world, before the panel zoom).
TPlane PolarStereographicPlane(const TMapping& m, float Lon, float Lat);
TInverse PolarStereographicInverse(const TMapping& m, TPlane p);
TPlane LambertConicPlane(const TMapping& m, float Lon, float Lat);
TInverse LambertConicInverse(const TMapping& m, TPlane p);
TPlane VanDerGrintenPlane(const TMapping& m, float Lon, float Lat);
TInverse VanDerGrintenInverse(const TMapping& m, TPlane p);

// Degrees and radians in extended precision.
inline constexpr long double Pi = 3.141592653589793238462643383279502884L;
inline constexpr long double DegToRad = Pi / 180.0L;
inline constexpr long double RadToDeg = 180.0L / Pi;

// Great-circle distance used by the distance limits; a failed distance counts
// as beyond every limit.
float DistanceFromCentre(const TMapping& m, float Lon, float Lat);

} // namespace quorin::kinds
