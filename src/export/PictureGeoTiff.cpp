// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureGeoTiff.h"

#include "AtomicFile.h"
#include "GdalSession.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorin {

namespace {

constexpr int TileSize = 256;
constexpr int Bands = 4;

TDataset CreatePictureDataset(const TRgbaRows& picture, const TAtomicFile& file, const TGdalErrors& errors)
{
    const TCreationOptions options = {
        {"PREDICTOR", "2"},
        // Half the time of the default level for a third more bytes, on a
        // whole 4 km picture: a picture is flat colour, and compresses
        // well even so.
        {"ZLEVEL", "1"},
        {"INTERLEAVE", "PIXEL"},
        {"PHOTOMETRIC", "RGB"},
        // Alpha 0 is "nothing here", not a colour mixed with black.
        {"ALPHA", "NON-PREMULTIPLIED"},
    };
    return CreateTiledGeoTiff(file, picture.Width, picture.Height, Bands, GDT_Byte, TileSize, options, errors);
}

void Georeference(GDALDataset& dataset, const TPictureGeoreference& place, const TAtomicFile& file,
                  const TGdalErrors& errors)
{
    std::array<double, 6> transform = place.Transform;
    if (dataset.SetGeoTransform(transform.data()) != CE_None)
        errors.Throw(file, "GDAL could not georeference the file");
    if (place.Crs.empty())
        return;
    OGRSpatialReference crs;
    if (crs.SetFromUserInput(place.Crs.c_str()) != OGRERR_NONE)
        errors.Throw(file, ("GDAL does not know the projection " + place.Crs).c_str());
    crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (dataset.SetSpatialRef(&crs) != CE_None)
        errors.Throw(file, "GDAL could not georeference the file");
}

// A strip of tiles' rows at a time, then out of the cache to the file, so
// that the block cache never holds more than one strip of the picture.
void WritePixels(GDALDataset& dataset, const TRgbaRows& picture, const TAtomicFile& file,
                 const TGdalErrors& errors, TLoadFeedback* feedback)
{
    const std::size_t rowBytes = std::size_t(picture.Width) * Bands;
    std::vector<std::uint8_t> strip(rowBytes * TileSize);
    for (std::int32_t top = 0; top < picture.Height; top += TileSize) {
        if (feedback) {
            if (feedback->Cancelled())
                throw ELoadCancelled();
            feedback->Progress(double(top) / picture.Height);
        }
        const int rows = std::min(TileSize, picture.Height - top);
        for (int r = 0; r < rows; ++r)
            picture.Row(top + r, strip.data() + std::size_t(r) * rowBytes);
        if (dataset.RasterIO(GF_Write, 0, top, picture.Width, rows, strip.data(), picture.Width, rows, GDT_Byte, Bands,
                             nullptr, Bands, GSpacing(rowBytes), 1, nullptr) != CE_None)
            errors.Throw(file, "GDAL could not write the picture");
        dataset.FlushCache(false);
        if (errors.Failed())
            errors.Throw(file, "GDAL could not write the picture");
    }
}

} // namespace

void WritePictureGeoTiff(const TRgbaRows& picture, const TPictureGeoreference& place, TAtomicFile& file,
                         TLoadFeedback* feedback)
{
    PrepareGdal();
    const TGdalErrors errors;
    TDataset dataset = CreatePictureDataset(picture, file, errors);
    Georeference(*dataset, place, file, errors);
    WritePixels(*dataset, picture, file, errors, feedback);
    dataset.reset();
    if (errors.Failed())
        errors.Throw(file, "GDAL could not finish the file");
    if (feedback)
        feedback->Progress(1.0);
}

} // namespace quorin
