// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "PictureGeoTiff.h"

namespace quorin {

class TMapping;

// The sphere the CRSs of the views stand on, in metres: the engine's own,
// whose radius its great-circle distances use. Only the Lambert cone is
// drawn on an ellipsoid, of this equatorial radius and the engine's
// eccentricity.
inline constexpr double ViewSphereRadius = 6378135.0;

// Where the picture drawn through `mapping` lies, as a GIS reads it: the
// CRS that names the engine's projection with the mapping's own parameters
// (centre, standard parallel, sphere), and the geotransform that puts the
// centre of each pixel where the engine's inverse puts that pixel, in the
// CRS's metres (degrees for the equirectangular kinds, EPSG:4326). The
// painter colours pixel (x, y) from the cell at the engine's inverse of
// (x, y), so that is the position the pixel stands for.
//
// Every kind the views use is named: equirectangular, Mercator, the polar
// stereographic views (a sphere, true scale at the pole), orthographic,
// azimuthal equidistant, gnomonic, the great-circle view (an azimuthal
// equidistant plane that goes on round past the antipode; within the
// antipode's circle, which is all the view shows, it is that plane), Van der
// Grinten (whole world, no sub-panel) and the Lambert cone (its tangent
// parallel is 90 degrees less the centre's latitude, as the engine derives
// it). An empty Crs for what no CRS names: a turned plane, a Van der
// Grinten sub-panel, the linearised orthographic and any other kind.
TPictureGeoreference ViewGeoreference(const TMapping& mapping);

} // namespace quorin
