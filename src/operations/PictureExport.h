// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture formats by name (PictureFormatOf) come with the export.
#include "OutputFormats.h"
#include "PictureFormat.h"
#include "RenderRequest.h"
#include "ProductModel.h"
#include "RegionStatistics.h"
#include "ViewOverlays.h"

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// A picture that makes no sense for this product: a region without a cell,
// a colour scale that does not fit it. The person asked for it; the command
// refuses it with exit status 2.
class EPictureNotSensible : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a picture of `view` (cut to a region when `cut`) makes no sense as
// `output`, in one line; "" when it does. A .kmz lies on longitude and
// latitude, so it takes the product's own grid alone; a region cuts that
// grid, so it goes with no other projection.
std::string PictureExportProblem(const std::string& output, const TRenderRequest& view, bool cut);

// Draws the picture of `model` as `view` shows it (its colour scale, the
// lines of `overlays` and their graticule when asked; never the legend over
// the map: a GIS layer lies under others) and writes it into the temporary
// of `file` in `format`. EPictureNotSensible when the region holds no cell or
// the colour scale does not fit the product; what writing raises;
// ELoadCancelled when the feedback cancels. A view no CRS names is written
// without one, and said so on `errors`.
void WriteProductPicture(const TProductModel& model, TPictureFormat format, TAtomicFile& file, const TRenderRequest& view,
                        const std::optional<TGeoRegion>& region, const TViewOverlays& overlays,
                        TLoadFeedback* feedback, std::ostream& errors);

// The picture export of a product already open, for the window: `output`
// a .tif or .tiff (the picture GeoTIFF) or a .kmz; `overlays` line files
// drawn over the boundaries. Returns the exit status a command would give: 0
// with the file in place; 2 for a picture that makes no sense (the one line
// why on `errors`); 1 with the reason on `errors` when it cannot be
// written or was cancelled, an earlier file of that name then left as it
// was. Progress and cancelling through `feedback`, which may be null.
int ExportProductPicture(const TProductModel& model, const std::string& output, const TRenderRequest& view,
                         const std::optional<TGeoRegion>& region, const std::vector<std::string>& overlays,
                         TLoadFeedback* feedback, std::ostream& errors);
// The same with lines already loaded, as a window holds them: `overlays`
// drawn as they are (their Graticule too; the legend never).
int ExportProductPicture(const TProductModel& model, const std::string& output, const TRenderRequest& view,
                         const std::optional<TGeoRegion>& region, const TViewOverlays& overlays,
                         TLoadFeedback* feedback, std::ostream& errors);

} // namespace quorin
