// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CellSelection.h"
#include "WindowRegion.h"

#include <optional>

namespace quorin {

class TLoadFeedback;
class TMapping;
class TProductModel;

// Where a cell centre shows on a reprojected view: forward through the
// mapping, on the side of the globe that faces the viewer up to its limb,
// and within the part of the plane that shows the world once. False where
// it does not show.
bool CentreOnView(TMapping& mapping, double lat, double lon, float& x, float& y);

// A box of latitude and longitude that holds every place the shape shows
// (so every cell centre that can fall inside it), found by reading places
// back from the shape's border and a lattice over its inside and widening
// them by the most the places step between neighbouring samples; whole
// longitudes, and the pole, when the shape holds a pole. Nothing when the
// shape shows no place.
std::optional<TGeoRegion> BoundsOnView(TMapping mapping, const TScreenShape& shape, double cellDegrees);

// The cells of the model whose centres show inside the shape on the view
// of `mapping`: only the cells within BoundsOnView are projected, shared
// among the processors by rows. The feedback hears the progress and may
// cancel (ELoadCancelled).
TCellSelection SelectCellsOnView(const TProductModel& model, const TMapping& mapping, const TScreenShape& shape,
                                 TLoadFeedback* feedback = nullptr);

// The outline of a box of latitude and longitude, its edges densified so
// that they bend as the view bends them.
TGeoOutline BoxOutline(const TGeoRegion& box);
// The outline of a shape on a view as places: its border read back every
// pixel or two, broken where it leaves the world.
TGeoOutline ShapeOutline(TMapping mapping, const TScreenShape& shape);

} // namespace quorin
