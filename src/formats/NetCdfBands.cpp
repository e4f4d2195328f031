// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfBands.h"

#include "NetCdfFile.h"
#include "NetCdfVariableChoice.h"

#include <cmath>
#include <vector>

#include <netcdf.h>

namespace quorin {

namespace {

// The values of the axis's coordinate variable, when they are
// wavelengths; empty otherwise.
std::vector<double> Wavelengths(const TNetCdfFile& file, const TGridVariable& grid, const std::string& axis)
{
    const int varid = file.FindVariable(axis);
    if (varid < 0)
        return {};
    const std::vector<int> dims = file.VariableDimensions(varid);
    // The read below is given no length and fills a buffer of grid.Bands values, so the variable
    // must run along the band dimension and no other.
    if (dims.size() != 1 || dims[0] != grid.BandDimension)
        return {};
    const bool named = axis.find("wavelength") != std::string::npos;
    // Both tests are exact and case-sensitive: an axis named "Wavelength" with units "nanometers"
    // gives no wavelengths.
    if (!named && file.Text(varid, "units") != "nm")
        return {};
    std::vector<double> values(grid.Bands);
    if (nc_get_var_double(file.Id(), varid, values.data()) != NC_NOERR)
        return {};
    // One NaN or infinity drops the whole list, so callers get either one finite value per band or
    // none.
    for (const double value : values)
        if (!std::isfinite(value))
            return {};
    return values;
}

} // namespace

TProductBands ChooseBand(const TNetCdfFile& file, TGridVariable& grid, const TBandChoice& choice, const std::string& fileName)
{
    TProductBands bands;
    if (grid.BandPlace < 0)
        return bands;
    bands.Axis = file.DimensionName(grid.BandDimension);
    bands.Wavelengths = Wavelengths(file, grid, bands.Axis);
    const TBandPick pick = PickBand(choice, bands.Wavelengths, grid.Bands, grid.Name, fileName);
    // Zero-based, as SlabOf in NetCdfCells.cpp takes it for the start along the band dimension; so
    // the choice must precede reading cells.
    grid.Band = pick.Index;
    // Counted from one: index 0 shows as 1, which keeps 0 for a variable without bands.
    bands.Shown = std::int32_t(pick.Index + 1);
    bands.Count = std::int32_t(grid.Bands);
    bands.ByDefault = pick.ByDefault;
    return bands;
}

} // namespace quorin
