// Kinds not yet implemented: they project nothing.
#include "ProjectionKinds.h"

namespace quorin::kinds {

TPlane AzimuthalEquidistantPlane(const TMapping&, float, float) { return {}; }
TInverse AzimuthalEquidistantInverse(const TMapping&, TPlane) { return {}; }
TPlane OrthographicPlane(const TMapping&, float, float) { return {}; }
TInverse OrthographicInverse(const TMapping&, TPlane) { return {}; }
TPlane LinearisedOrthographicPlane(const TMapping&, float, float) { return {}; }
TPlane GnomonicPlane(const TMapping&, float, float) { return {}; }
TInverse GnomonicInverse(const TMapping&, TPlane) { return {}; }
TPlane GreatCirclePlane(const TMapping&, float, float) { return {}; }
TInverse GreatCircleInverse(const TMapping&, TPlane) { return {}; }
TPlane PolarStereographicPlane(const TMapping&, float, float) { return {}; }
TInverse PolarStereographicInverse(const TMapping&, TPlane) { return {}; }
TPlane LambertConicPlane(const TMapping&, float, float) { return {}; }
TInverse LambertConicInverse(const TMapping&, TPlane) { return {}; }
TPlane VanDerGrintenPlane(const TMapping&, float, float) { return {}; }
TInverse VanDerGrintenInverse(const TMapping&, TPlane) { return {}; }

} // namespace quorin::kinds

namespace quorin {
// Accepts every point and leaves both coordinates unchanged; a false here would make ForwardBranch
// drop the point.
bool TMapping::ApplyPanel(float&, float&) const { return true; }
bool TMapping::RemovePanel(float&, float&) const { return true; }
} // namespace quorin
