// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeoTiffExport.h"

#include "AtomicFile.h"
#include "GdalSession.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace quorin {

namespace {

// The tiles' side; rows are read a strip of tiles at a time, so that each
// tile is compressed once, whole.
constexpr int TileSize = 256;

TDataset CreateDataset(const TExportCells& cells, const TAtomicFile& file, const TGdalErrors& errors)
{
    return CreateTiledGeoTiff(file, cells.ColumnCount(), cells.Rows, 1, GDT_Float32, TileSize, {{"PREDICTOR", "3"}},
                              errors);
}

void Georeference(GDALDataset& dataset, const TExportCells& cells, const TAtomicFile& file, const TGdalErrors& errors)
{
    double transform[6] = {cells.West, cells.CellWidth, 0, cells.North, 0, -cells.CellHeight};
    OGRSpatialReference wgs84;
    if (wgs84.importFromEPSG(4326) != OGRERR_NONE)
        errors.Throw(file, "GDAL does not know EPSG:4326");
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (dataset.SetGeoTransform(transform) != CE_None || dataset.SetSpatialRef(&wgs84) != CE_None)
        errors.Throw(file, "GDAL could not georeference the file");
}

void DescribeBand(GDALRasterBand& band, const TProductModel& model, const TAtomicFile& file, const TGdalErrors& errors)
{
    if (band.SetNoDataValue(std::numeric_limits<double>::quiet_NaN()) != CE_None)
        errors.Throw(file, "GDAL could not set the nodata value");
    band.SetDescription(model.Variable.c_str());
    if (!model.Units.empty())
        band.SetUnitType(model.Units.c_str());
}

// The rows of one strip of tiles, as values, row after row.
void ReadStrip(const TProductModel& model, const TExportCells& cells, std::int32_t top, int rows, float* strip)
{
    const std::size_t width = cells.Columns.size();
    for (int r = 0; r < rows; ++r) {
        float* out = strip + std::size_t(r) * width;
        for (std::size_t c = 0; c < width; ++c)
            out[c] = ExportedValue(model, cells, cells.FirstRow + top + r, cells.Columns[c]);
    }
}

// Tile by tile straight to the driver, past GDAL's block cache: the cache
// would otherwise hold the whole uncompressed grid until the file closes.
// The parts of the last tiles beyond the grid are padded with NaN.
void WriteValues(GDALRasterBand& band, const TProductModel& model, const TExportCells& cells, const TAtomicFile& file,
                 const TGdalErrors& errors, TLoadFeedback* feedback)
{
    const std::size_t width = cells.Columns.size();
    std::vector<float> strip(width * TileSize);
    std::vector<float> tile(std::size_t(TileSize) * TileSize);
    for (std::int32_t top = 0; top < cells.Rows; top += TileSize) {
        if (feedback) {
            if (feedback->Cancelled())
                throw ELoadCancelled();
            feedback->Progress(double(top) / cells.Rows);
        }
        const int rows = std::min(TileSize, cells.Rows - top);
        ReadStrip(model, cells, top, rows, strip.data());
        for (std::size_t left = 0; left < width; left += TileSize) {
            const std::size_t columns = std::min<std::size_t>(TileSize, width - left);
            std::fill(tile.begin(), tile.end(), std::numeric_limits<float>::quiet_NaN());
            for (int r = 0; r < rows; ++r)
                std::copy_n(strip.data() + std::size_t(r) * width + left, columns, tile.data() + std::size_t(r) * TileSize);
            if (band.WriteBlock(int(left / TileSize), top / TileSize, tile.data()) != CE_None)
                errors.Throw(file, "GDAL could not write the values");
        }
    }
}

} // namespace

void WriteGeoTiff(const TProductModel& model, const TExportCells& cells, TAtomicFile& file, TLoadFeedback* feedback)
{
    PrepareGdal();
    const TGdalErrors errors;
    TDataset dataset = CreateDataset(cells, file, errors);
    Georeference(*dataset, cells, file, errors);
    GDALRasterBand& band = *dataset->GetRasterBand(1);
    DescribeBand(band, model, file, errors);
    WriteValues(band, model, cells, file, errors, feedback);
    // The last tiles and the directory are written on closing, and a full
    // disk may show only then.
    dataset.reset();
    if (errors.Failed())
        errors.Throw(file, "GDAL could not finish the file");
    if (feedback)
        feedback->Progress(1.0);
}

} // namespace quorin
