// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quorin {

class TMapping;

// The views a person picks from: the product's own grid, and the engine's
// kinds with settings that show something sensible at once.
enum class TViewPreset : std::uint8_t {
    Equirectangular, // the native view: the product's grid at 1:1
    Mercator,
    Globe,           // orthographic
    PolarNorth,      // polar stereographic
    PolarSouth,
    LambertConic,
    VanDerGrinten,
    AzimuthalEquidistant,
    Gnomonic,
    GreatCircle,
};

struct TPresetInfo {
    TViewPreset Preset;
    const char* Title;  // menu text
    const char* Name;   // command-line name
    std::uint8_t Kind;  // the engine's kind of the reprojected view
    float LatSpan;      // default span; 0 where the kind takes none
    // The share of the view's size that the kind's own plane is given, for
    // kinds whose scale is fixed: the Lambert cone's plane is four views wide.
    float Fit;
};

const std::vector<TPresetInfo>& ViewPresets();
const TPresetInfo& PresetInfo(TViewPreset preset);
// By command-line name; false for an unknown name.
bool PresetByName(const std::string& name, TViewPreset& preset);
// "equirectangular, mercator, ...": for usage texts.
std::string PresetNames();

// Whether the view is a disc around its centre that turns when dragged and
// re-centres on a double click.
bool TurnsAboutCentre(TViewPreset preset);

// Where a reprojected view looks and how wide.
struct TViewSpec {
    TViewPreset Preset = TViewPreset::Equirectangular;
    double CentreLon = 0;
    double CentreLat = 0;
    double LatSpan = 0; // degrees across the height; 0: the preset's
};

// Sets `mapping` up for the view at `width` x `height` pixels (the whole
// view, of which a window may show a part). The equirectangular preset gives
// the zoomed cylindrical kind over the centre and span, the others their
// own kinds. The offsets centre a plane of the preset's fit in the view.
void SetUpViewMapping(TMapping& mapping, const TViewSpec& spec, std::int32_t width, std::int32_t height);

// Whether the engine's inverse gives the pixel its own position, so that the
// view may show something there; the view leaves the other pixels empty.
// The great-circle view's plane holds the world once within the antipode's
// circle; the engine's inverse goes on round it again beyond. The Lambert
// cone's inverse takes its longitude from a one-argument arc tangent, which
// turns by half a turn of the cone at the apex's row: every pixel on the far
// side of that row would get a position from the other side of the cut; and
// a narrow cone's gap would show the world again.
bool WithinWorldOnce(const TMapping& mapping, std::int32_t x, std::int32_t y);

// Keeps a centre on the globe: latitude within -90..90, longitude in
// -180..180.
void NormaliseCentre(double& lon, double& lat);

} // namespace quorin
