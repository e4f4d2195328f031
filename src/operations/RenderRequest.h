// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ScaleChoice.h"
#include "ViewPresets.h"

#include <cstdint>

namespace quorin {

// What a picture of a product is asked to show: the view that --render,
// the picture exports and the window's exports draw. Without any of its
// options, the product's own grid at 1:1 as the window loads it.
struct TRenderRequest {
    TViewSpec Spec;             // --projection NAME, --centre LON,LAT, --span DEGREES
    std::int32_t Width = 1920;  // --size WIDTHxHEIGHT
    std::int32_t Height = 1080;
    bool SizeGiven = false;     // --size was given
    bool Graticule = false;     // --graticule
    bool Reprojected = false;   // a projection, centre, span or size was asked for
    // --range MIN,MAX, --scale log|linear, --palette FILE.cpt: the colour
    // scale over the product's own. The palette is only named here; the
    // command reads it (LoadScaleChoice).
    TScaleChoice Scale;
    // The native view: no projection but the equirectangular one, and no
    // centre, span or size.
    bool Native() const { return !Reprojected; }
};

} // namespace quorin
