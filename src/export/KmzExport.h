// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Bitmap.h"
#include "RgbaPicture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

class TAtomicFile;
class TLoadFeedback;

// What a KMZ shows: a picture on longitude and latitude laid on the globe,
// and the legend that goes with it, fixed on the screen.
struct TKmzContent {
    // Equal steps of longitude and latitude, north up, every pixel shown:
    // the product's grid, which may be large, for the fast encoder.
    std::unique_ptr<TBitmap> Picture;
    // The picture's opacity, one byte a pixel, row after row from the top:
    // 0 where the globe beneath is to show (a missing cell, see
    // KmzPictureAlpha). Empty: every pixel shown.
    std::vector<std::uint8_t> PictureAlpha;
    // The picture's outer edges in degrees: East above West, and beyond 180
    // for a picture across the antimeridian (170 .. 190).
    double North = 90;
    double South = -90;
    double West = -180;
    double East = 180;
    TRgbaPicture Legend; // none when empty
    // What the legend's colours stand for, with the units: drawn above it
    // (see TitledLegend). None when empty.
    std::string LegendTitle;
    // Any bytes: what XML cannot hold is replaced in doc.kml.
    std::string Name;
    std::string Description;
};

// The LatLonBox's longitudes: the west edge within -180..180 and the east
// edge the picture's width east of it, beyond 180 for a box across the
// antimeridian (170 .. 190), as KML has it for an overlay across that
// meridian; a west edge above the east one would read as the other way
// round the globe.
void KmlLongitudes(double west, double east, double& kmlWest, double& kmlEast);

// Writes the content as a KMZ into the temporary of `file`, which the
// caller commits: a zip whose first entry, doc.kml, holds a GroundOverlay of
// the picture (picture.png, RGBA when it has an alpha) in its LatLonBox and
// a ScreenOverlay of the legend with its title (legend.png) at the bottom
// centre of the screen, with the name and description. The picture's PNG is
// encoded on every processor, the legend's by GDAL. EFileNotWritten with GDAL's words or
// the system's; the feedback is told the progress and may cancel
// (ELoadCancelled).
void WriteKmz(const TKmzContent& content, TAtomicFile& file, TLoadFeedback* feedback = nullptr);

} // namespace quorin
