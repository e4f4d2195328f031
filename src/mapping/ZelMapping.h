// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mapping between a raster's pixel grid and the globe: fifteen projection
// kinds, their parameters and derived constants, and the transforms in both
// directions.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "Colour.h"

namespace quorin {

class TBitmap;
class TCanvas;

enum TProjectionKind : std::uint8_t {
    pkUnknown = 0,
    pkCylEquidistantFull = 1,
    pkCylEquidistantZoomed = 2,
    pkAzimuthalEquidistant = 3,
    pkAzimuthalEquidistantWide = 4,
    pkMercatorFull = 5,
    pkMercatorZoomed = 6,
    pkOrthographic = 7,
    pkLinearisedOrthographic = 8,
    pkPolarStereographic = 9,
    pkLambertConformalConic = 10,
    pkGnomonic = 11,
    pkVanDerGrinten = 12,
    pkGreatCircle = 13,
    pkLinearBased = 14,
};

// Display names, indexed by kind.
extern const char* const ProjectionNames[15];

// An arithmetic fault (division by zero, invalid operation, overflow) that a
// setter could not absorb; carries only its message.
class EMathError : public std::runtime_error {
public:
    explicit EMathError(const std::string& message) : std::runtime_error(message) {}
};

// Sphere radius of GreatCircleKm, kilometres.
inline constexpr long double EarthRadiusKm = 6378.135L;

// Great-circle distance on the sphere of EarthRadiusKm, first point then
// second, degrees. False (Distance untouched) only for non-finite input.
bool GreatCircleKm(float Lon1, float Lat1, float Lon2, float Lat2, float& Distance);
// Mercator ordinate in degree units (one unit is one degree of longitude at
// the equator). Latitudes beyond the poles count as the pole.
float MercatorY(float Lat);
// Latitude whose Mercator ordinate is Y; ordinates too large for the
// exponential give the pole.
float MercatorLat(float Y);

class TMapping {
public:
    TMapping() = default;
    TMapping(const TMapping&) = default;
    TMapping& operator=(const TMapping&) = default;
    virtual ~TMapping() = default;

    // Fields, all zero in a new mapping. Angles in degrees unless stated;
    // "normalised units" are fractions of the raster width (of the height
    // for polar stereographic), origin at the view centre.
    float FEccentricity = 0;
    float FHalfEccentricity = 0;
    float FInvConeRad = 0;
    float FCone = 0;           // Lambert cone constant n
    float FInvCone = 0;
    float FLccScale = 0;       // 1.095 times the Lambert constant F
    float FInvLccScale = 0;
    float FConeRad = 0;        // n * pi / 180
    float FRho0 = 0;           // Lambert radius of the centre latitude
    float FScale = 0;          // sphere radius of the azimuthal, polar and Van der Grinten kinds
    float FInvScale = 0;
    float FSouth = 0;          // latitude of the lower edge
    float FLatSpan = 0;
    float FWest = 0;           // longitude of the left edge
    float FLonSpan = 0;
    std::int32_t FHeight = 0;
    float FInvHeight = 0;
    std::int32_t FWidth = 0;
    float FInvWidth = 0;
    float FCentreLon = 0;
    float FMercScale = 0;      // zoomed Mercator: ordinate per degree of latitude across the view
    float FMercOffset = 0;     // zoomed Mercator: ordinate of the lower edge
    std::int32_t FHalfHeight = 0;
    float FCentreLat = 0;
    std::uint8_t FKind = pkUnknown;
    std::uint8_t Panel = 0;    // Van der Grinten sub-panel 0..13; written by the owner
    float Rotation = 0;        // azimuthal plane rotation, degrees; written by the owner
    float FSinCentreLat = 0;
    float FCosCentreLat = 0;
    float FStdParallel1 = 0;   // absolute values
    float FStdParallel2 = 0;
    float FInvVdgScale = 0;
    float FVdgScale = 0;       // Van der Grinten radius times pi
    float FPolarOffset = 0;    // pole to view centre along the central meridian
    bool FSouthern = false;
    float FXOffset = 0;        // added to every forward X
    float FYOffset = 0;        // subtracted from every forward Y

    // Stores the kind, applies its presets and recalculates.
    virtual void SetKind(std::uint8_t Value);
    void SetKind(TProjectionKind Value) { SetKind(static_cast<std::uint8_t>(Value)); }
    virtual std::int32_t GetHeight() const;
    virtual std::int32_t GetWidth() const;
    virtual std::int32_t GetLargerSide() const;
    virtual std::int32_t GetPlotWidth() const;
    virtual void Assign(const TMapping& Source);
    virtual void CopyFrom(const TMapping& Source);

    // Meridians every LonStep and parallels every LatStep degrees, labelled
    // with their values, plus the special parallels (bit n of
    // SpecialParallels: 0 and 4 the polar circles, 1 and 3 the tropics, 2 the
    // equator) drawn dotted. The offsets move every drawn pixel; a step of 0
    // draws nothing. The bitmap form draws nothing for kind 0 and otherwise
    // marks the bitmap modified. The canvas keeps the clear brush and the
    // line colour; its font and pen style are restored.
    virtual void DrawGraticule(TBitmap* Bitmap, std::int32_t LonStep, std::int32_t LatStep, TColor TextColour,
                               TColor LineColour, std::int32_t OffsetX, std::int32_t OffsetY, bool NoLabels,
                               std::uint8_t SpecialParallels, TColor OutlineColour);
    virtual void DrawGraticuleOnCanvas(TCanvas* Canvas, std::int32_t LonStep, std::int32_t LatStep,
                                       TColor TextColour, TColor LineColour, std::int32_t OffsetX,
                                       std::int32_t OffsetY, bool NoLabels, std::uint8_t SpecialParallels,
                                       TColor OutlineColour);

    virtual bool IsStandardKind() const;

    // Geographic to pixel, rounded halves to even, or unrounded. True when X
    // and Y hold a projected position; the offsets are applied on every
    // return, also when the kind projected nothing.
    virtual bool GeoToPixel(float Lon, float Lat, std::int32_t& X, std::int32_t& Y);
    virtual bool GeoToPixelF(float Lon, float Lat, float& X, float& Y);
    // Pixel to geographic: the north-west corner of the pixel for the
    // cylindrical kinds. False means Lon and Lat must not be used.
    virtual bool PixelToGeo(std::int32_t X, std::int32_t Y, float& Lon, float& Lat) const;

    // The setters of the fitted kinds can throw EMathError when a latitude
    // span is too small to fit. A non-finite angle or span is refused: the
    // setter keeps the value it had and recalculates nothing.
    void SetHeight(std::int32_t Value);
    void SetWidth(std::int32_t Value);
    void SetLatSpan(float Value);
    void SetLonSpan(float Value);
    void SetCentreLon(float Value);
    void SetCentreLat(float Value);
    void SetStdParallel1(float Value);
    void SetStdParallel2(float Value);
    void SetXOffset(std::int32_t Value);
    void SetYOffset(std::int32_t Value);
    std::int32_t GetXOffset() const;
    std::int32_t GetYOffset() const;
    void Recalculate();

    // Van der Grinten sub-panel zoom of plane coordinates and its inverse.
    // False (x, y untouched) when the raster has no width.
    bool ApplyPanel(float& x, float& y) const;
    bool RemovePanel(float& x, float& y) const;

private:
    void RecalculateLambert();
    void RecalculateKindSpecific();
};

} // namespace quorin
