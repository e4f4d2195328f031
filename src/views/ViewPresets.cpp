// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewPresets.h"

#include "ZelMapping.h"

#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

// Lambert's cone needs a centre away from the equator; a centre closer than
// this takes the cone of 45 degrees on its side.
constexpr double LambertMinimumLat = 10;
constexpr double LambertDefaultLat = 45;

} // namespace

const std::vector<TPresetInfo>& ViewPresets()
{
    static const std::vector<TPresetInfo> presets = {
        {TViewPreset::Equirectangular, "Equirectangular", "equirectangular", pkCylEquidistantZoomed, 180, 1},
        {TViewPreset::Mercator, "Mercator", "mercator", pkMercatorFull, 0, 1},
        // A span of 180 degrees fits the whole visible hemisphere's disc to the height.
        {TViewPreset::Globe, "Globe", "globe", pkOrthographic, 180, 1},
        // From the pole down to 40 degrees of latitude above and below it.
        {TViewPreset::PolarNorth, "Polar north", "polar-north", pkPolarStereographic, 100, 1},
        {TViewPreset::PolarSouth, "Polar south", "polar-south", pkPolarStereographic, 100, 1},
        {TViewPreset::LambertConic, "Lambert conic", "lambert", pkLambertConformalConic, 0, 0.25f},
        {TViewPreset::VanDerGrinten, "Van der Grinten", "van-der-grinten", pkVanDerGrinten, 0, 1},
        {TViewPreset::AzimuthalEquidistant, "Azimuthal equidistant", "azimuthal", pkAzimuthalEquidistantWide, 120, 1},
        {TViewPreset::Gnomonic, "Gnomonic", "gnomonic", pkGnomonic, 90, 1},
        // 360 degrees: the antipode lies on the disc's rim, so the whole world fits the height.
        {TViewPreset::GreatCircle, "Great circle", "great-circle", pkGreatCircle, 360, 1},
    };
    return presets;
}

const TPresetInfo& PresetInfo(TViewPreset preset)
{
    for (const TPresetInfo& info : ViewPresets())
        if (info.Preset == preset)
            return info;
    return ViewPresets().front();
}

bool PresetByName(const std::string& name, TViewPreset& preset)
{
    for (const TPresetInfo& info : ViewPresets())
        if (name == info.Name) {
            preset = info.Preset;
            return true;
        }
    return false;
}

std::string PresetNames()
{
    std::string names;
    for (const TPresetInfo& info : ViewPresets())
        names += (names.empty() ? "" : ", ") + std::string(info.Name);
    return names;
}

bool TurnsAboutCentre(TViewPreset preset)
{
    switch (preset) {
    case TViewPreset::Globe:
    case TViewPreset::AzimuthalEquidistant:
    case TViewPreset::Gnomonic:
    case TViewPreset::GreatCircle:
        return true;
    default:
        return false;
    }
}

namespace {

// Whether the cone's inverse gives pixel (x, y) its own position, in the
// engine's own arithmetic. It divides by the plane's distance below the apex,
// and only a positive one gives the pixel's own longitude. And where the
// cone is narrower than a half plane, the gap between its edges holds
// longitudes beyond 180 degrees from the centre, which are the world again.
bool WithinTheCone(const TMapping& mapping, std::int32_t x, std::int32_t y)
{
    const long double planeX = (static_cast<long double>(x) - mapping.FXOffset) * mapping.FInvWidth - 0.5L;
    long double planeY =
        (static_cast<long double>(mapping.FHalfHeight) - (static_cast<long double>(y) + mapping.FYOffset)) *
        mapping.FInvWidth;
    if (mapping.FSouthern)
        planeY = -planeY;
    const long double fromApex = mapping.FRho0 - planeY;
    if (!(fromApex > 0))
        return false;
    // The widest longitude the arc tangent can give; within half a turn, the
    // cone has no gap and the row alone decides.
    constexpr long double QuarterTurn = 1.5707963267948966192313216916397514L;
    if (QuarterTurn * mapping.FInvConeRad <= 180)
        return true;
    return std::fabs(std::atan(planeX / fromApex) * mapping.FInvConeRad) <= 180;
}

} // namespace

bool WithinWorldOnce(const TMapping& mapping, std::int32_t x, std::int32_t y)
{
    if (mapping.FWidth == 0)
        return true;
    if (mapping.FKind == pkLambertConformalConic)
        return WithinTheCone(mapping, x, y);
    if (mapping.FKind != pkGreatCircle && mapping.FKind != pkVanDerGrinten)
        return true;
    double px = (double(x) - mapping.FXOffset) / mapping.FWidth - 0.5;
    double py = (mapping.FHalfHeight - (double(y) + mapping.FYOffset)) / mapping.FWidth;
    if (mapping.FKind == pkVanDerGrinten) {
        // The whole world lies within the circle through the poles; beyond
        // it the inverse goes on and would show the world a second time.
        float fx = float(px), fy = float(py);
        if (!mapping.RemovePanel(fx, fy))
            return false;
        px = fx, py = fy;
    }
    return std::hypot(px, py) <= 3.14159265358979323846 * std::fabs(mapping.FScale);
}

void NormaliseCentre(double& lon, double& lat)
{
    if (!std::isfinite(lon))
        lon = 0;
    if (!std::isfinite(lat))
        lat = 0;
    lat = std::clamp(lat, -90.0, 90.0);
    lon = std::remainder(lon, 360.0);
    if (lon >= 180)
        lon -= 360;
}

void SetUpViewMapping(TMapping& mapping, const TViewSpec& spec, std::int32_t width, std::int32_t height)
{
    const TPresetInfo& info = PresetInfo(spec.Preset);
    double lon = spec.CentreLon, lat = spec.CentreLat;
    NormaliseCentre(lon, lat);
    const double span = spec.LatSpan > 0 ? spec.LatSpan : info.LatSpan;

    mapping.SetKind(info.Kind);
    const std::int32_t planeWidth = std::max(1, std::int32_t(std::lround(width * double(info.Fit))));
    const std::int32_t planeHeight = std::max(1, std::int32_t(std::lround(height * double(info.Fit))));
    mapping.SetXOffset((width - planeWidth) / 2);
    mapping.SetYOffset(-((height - planeHeight) / 2));
    mapping.SetHeight(planeHeight);
    mapping.SetWidth(planeWidth);
    switch (spec.Preset) {
    case TViewPreset::PolarNorth:
    case TViewPreset::PolarSouth:
        lat = spec.Preset == TViewPreset::PolarNorth ? 90 : -90;
        break;
    case TViewPreset::LambertConic:
        if (std::fabs(lat) < LambertMinimumLat)
            lat = lat < 0 ? -LambertDefaultLat : LambertDefaultLat;
        break;
    case TViewPreset::Equirectangular:
        // The cylinder's own aspect: as many degrees across as the pixels give.
        mapping.SetLonSpan(float(span * planeWidth / planeHeight));
        break;
    default:
        break;
    }
    // The centre first: the fitted kinds work out their scale from the
    // centre's sine and cosine when the span arrives.
    mapping.SetCentreLon(float(lon));
    mapping.SetCentreLat(float(lat));
    if (info.LatSpan > 0)
        mapping.SetLatSpan(float(span));
}

} // namespace quorin
