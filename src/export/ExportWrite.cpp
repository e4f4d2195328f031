// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportWrite.h"

#include "CsvExport.h"
#include "GeoTiffExport.h"
#include "NetCdfExport.h"

namespace quorin {

// Passes the cells on to the writer of the chosen format; only the netCDF writer is also given the
// product's path.
void WriteExport(const TProductModel& model, const TExportCells& cells, TExportFormat format, TAtomicFile& file,
                 TLoadFeedback* feedback, const std::string& productPath)
{
    // Without a default, a compiler can warn when a new format has no case here.
    switch (format) {
    case TExportFormat::GeoTiff:
        WriteGeoTiff(model, cells, file, feedback);
        return;
    case TExportFormat::NetCdf:
        WriteNetCdf(model, cells, file, feedback, productPath);
        return;
    case TExportFormat::Csv:
        WriteCsv(model, cells, file, feedback);
        return;
    }
}

} // namespace quorin
