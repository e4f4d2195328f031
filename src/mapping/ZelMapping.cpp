// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping's parameters: kinds and their presets, setters, copying.
#include "ZelMapping.h"

#include <cmath>
#include <limits>

#include "ProjectionKinds.h"
#include "Rounding.h"

namespace quorin {

const char* const ProjectionNames[15] = {
    "Unknown",
    "Cylindrical equidistant (full)",
    "Cylindrical equidistant (zoomed)",
    "Azimuthal equidistant",
    "Azimuthal equidistant (wide)",
    "Mercator (full)",
    "Mercator (zoomed)",
    "Orthographic",
    "Linearised Orthographic",
    "Polar Stereographic",
    "Lambert Conformal Conic",
    "Gnomonic",
    "Van der Grinten",
    "Great Circle",
    "Linear-based",
};

namespace {

// Offsets are stored as reals; reading them back rounds halves to even. An
// offset set near the integer limits can round past them and is held there.
std::int32_t RoundOffset(float v)
{
    const double r = RoundHalfEven(static_cast<double>(v));
    if (std::isnan(r)) // only a direct write of the public field can get here
        return 0;
    if (r >= std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (r <= std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

} // namespace

void TMapping::SetKind(std::uint8_t Value)
{
    FKind = Value;
    // A preset scale lasts only for kind 3; the fitted kinds replace it.
    switch (Value) {
    case pkCylEquidistantZoomed:
        FCentreLon = 0;
        break;
    case pkAzimuthalEquidistant:
        FScale = 0.75f;
        break;
    case pkAzimuthalEquidistantWide:
        FScale = 0.4f;
        break;
    case pkMercatorFull:
        FCentreLon = 0;
        FLonSpan = 360;
        break;
    case pkOrthographic:
    case pkLinearisedOrthographic:
        FScale = 0.8f;
        break;
    case pkPolarStereographic:
        FScale = 1.7f;
        break;
    case pkGnomonic:
        FScale = 0.4f;
        break;
    case pkGreatCircle:
        FScale = 0.2f;
        break;
    default:
        break;
    }
    Recalculate();
}

std::int32_t TMapping::GetHeight() const { return FHeight; }
std::int32_t TMapping::GetWidth() const { return FWidth; }

std::int32_t TMapping::GetLargerSide() const
{
    const std::int32_t h = GetHeight();
    const std::int32_t w = GetWidth();
    return h > w ? h : w;
}

std::int32_t TMapping::GetPlotWidth() const { return GetWidth(); }

bool TMapping::IsStandardKind() const
{
    return FKind >= pkCylEquidistantFull && FKind <= pkGreatCircle && FKind != pkLinearisedOrthographic;
}

void TMapping::SetHeight(std::int32_t Value)
{
    FHeight = Value;
    if (Value != 0)
        FInvHeight = static_cast<float>(1.0L / Value);
    Recalculate();
}

void TMapping::SetWidth(std::int32_t Value)
{
    FWidth = Value;
    if (Value != 0)
        FInvWidth = static_cast<float>(1.0L / Value);
    Recalculate();
}

void TMapping::SetLatSpan(float Value)
{
    if (!std::isfinite(Value))
        return;
    FLatSpan = Value;
    Recalculate();
}

void TMapping::SetLonSpan(float Value)
{
    if (!std::isfinite(Value))
        return;
    FLonSpan = Value;
    Recalculate();
}

void TMapping::SetCentreLon(float Value)
{
    if (!std::isfinite(Value))
        return;
    FCentreLon = Value;
    Recalculate();
}

void TMapping::SetCentreLat(float Value)
{
    if (!std::isfinite(Value))
        return;
    FCentreLat = Value;
    // The polar and conic kinds have no equatorial view: a centre on the
    // equator is moved just off it, to the south for 0 itself.
    if ((FKind == pkPolarStereographic || FKind == pkLambertConformalConic) && std::fabs(Value) < 0.001f)
        FCentreLat = Value > 0 ? 0.001f : -0.001f;
    FStdParallel1 = std::fabs(FCentreLat);
    FStdParallel2 = FStdParallel1;
    FSouthern = FCentreLat < 0;
    const long double phi = FCentreLat * kinds::DegToRad;
    FSinCentreLat = static_cast<float>(std::sin(phi));
    FCosCentreLat = static_cast<float>(std::cos(phi));
    Recalculate();
}

void TMapping::SetStdParallel1(float Value)
{
    if (!std::isfinite(Value))
        return;
    FStdParallel1 = std::fabs(Value);
    Recalculate();
}

void TMapping::SetStdParallel2(float Value)
{
    if (!std::isfinite(Value))
        return;
    FStdParallel2 = std::fabs(Value);
    Recalculate();
}

void TMapping::SetXOffset(std::int32_t Value) { FXOffset = static_cast<float>(Value); }
void TMapping::SetYOffset(std::int32_t Value) { FYOffset = static_cast<float>(Value); }
std::int32_t TMapping::GetXOffset() const { return RoundOffset(FXOffset); }
std::int32_t TMapping::GetYOffset() const { return RoundOffset(FYOffset); }

void TMapping::Assign(const TMapping& Source)
{
    // Read everything first: the presets of SetKind would otherwise overwrite
    // the values of a mapping assigned to itself before they are copied.
    const TMapping s = Source;
    const std::int32_t height = Source.GetHeight();
    const std::int32_t width = Source.GetWidth();
    const std::int32_t xOffset = Source.GetXOffset();
    const std::int32_t yOffset = Source.GetYOffset();

    SetKind(s.FKind);
    SetHeight(height);
    SetWidth(width);
    Panel = s.Panel;
    Rotation = s.Rotation;
    SetLonSpan(s.FLonSpan);
    SetLatSpan(s.FLatSpan);
    SetCentreLon(s.FCentreLon);
    SetCentreLat(s.FCentreLat);
    // After the centre latitude, so that the copied parallels win.
    SetStdParallel1(s.FStdParallel1);
    SetStdParallel2(s.FStdParallel2);
    SetXOffset(xOffset);
    SetYOffset(yOffset);
}

void TMapping::CopyFrom(const TMapping& Source) { Assign(Source); }

} // namespace quorin
