// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfVariableChoice.h"

#include "FileNames.h"
#include "NetCdfFile.h"
#include "ProductError.h"

#include <climits>
#include <vector>

#include <netcdf.h>

namespace quorin {

namespace {

// Tried before the other variables when the caller names none.
constexpr const char* Chlorophyll = "chlor_a";

bool IsNumeric(int type)
{
    // The library numbers its types in a row from NC_BYTE to NC_UINT64, with NC_CHAR among them,
    // hence its own test. NC_STRING and user-defined types are numbered above the range and so
    // fail.
    return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR;
}

// Where (lat, lon) lie among the dimensions: 0 for (lat, lon) and
// (lat, lon, band), 1 for (band, lat, lon); -1 for any other order.
int LatPlace(const TNetCdfFile& file, const std::vector<int>& dims)
{
    // Looks at `at` and the dimension after it, so the number of dimensions must be tested before
    // each call.
    const auto isLatLon = [&](std::size_t at) {
        return file.DimensionName(dims[at]) == "lat" && file.DimensionName(dims[at + 1]) == "lon";
    };
    if (dims.size() == 2 || dims.size() == 3)
        if (isLatLon(0))
            return 0;
    if (dims.size() == 3 && isLatLon(1))
        return 1;
    return -1;
}

// The variable as a grid, or Id -1 when it is not one.
TGridVariable AsGrid(const TNetCdfFile& file, int varid)
{
    // Id stays -1 until every test has passed. An early return may leave band fields filled in, so
    // callers judge the result by Id alone.
    TGridVariable grid;
    const std::vector<int> dims = file.VariableDimensions(varid);
    if (!IsNumeric(file.VariableType(varid)))
        return grid;
    const int latPlace = LatPlace(file, dims);
    if (latPlace < 0)
        return grid;
    std::size_t rows = 0, columns = 0;
    if (nc_inq_dimlen(file.Id(), dims[latPlace], &rows) != NC_NOERR ||
        nc_inq_dimlen(file.Id(), dims[latPlace + 1], &columns) != NC_NOERR)
        return grid;
    if (dims.size() == 3) {
        // The band axis takes the place lat and lon leave free. For (band, lat, lon) latPlace is
        // 1, so the band is at 0 and the rows come from dims[1]; for (lat, lon, band) latPlace is
        // 0 and the band is at 2.
        grid.BandPlace = latPlace == 0 ? 2 : 0;
        grid.BandDimension = dims[grid.BandPlace];
        // A stack of no bands is no grid at all, while a grid without rows or columns is still
        // returned and left for Checked to refuse with a message.
        if (nc_inq_dimlen(file.Id(), grid.BandDimension, &grid.Bands) != NC_NOERR || grid.Bands == 0)
            return grid;
    }
    grid.Id = varid;
    grid.Name = file.VariableName(varid);
    grid.LatDimension = dims[latPlace];
    grid.LonDimension = dims[latPlace + 1];
    grid.Rows = rows;
    grid.Columns = columns;
    return grid;
}

// A variable named after a dimension holds coordinates, not data.
bool IsCoordinate(const TNetCdfFile& file, int varid)
{
    int dimid = -1;
    return nc_inq_dimid(file.Id(), file.VariableName(varid).c_str(), &dimid) == NC_NOERR;
}

std::string VariableList(const TNetCdfFile& file)
{
    std::string list;
    for (int v = 0; v < file.VariableCount(); ++v)
        list += (list.empty() ? "" : ", ") + file.VariableName(v);
    return " Its variables: " + (list.empty() ? std::string("none") : list) + ".";
}

// Gives the grid back unchanged, or raises when it is empty or a side does not fit an int, the
// limit that the model's 32-bit rows and columns rely on.
TGridVariable Checked(const TGridVariable& grid, const std::string& fileName)
{
    if (grid.Rows == 0 || grid.Columns == 0)
        throw EProductFile("The variable " + grid.Name + " of " + FileNamePart(fileName) + " holds no cells.");
    if (grid.Rows > std::size_t(INT_MAX) || grid.Columns > std::size_t(INT_MAX))
        throw EProductFile("The variable " + grid.Name + " of " + FileNamePart(fileName) + " is too large to show.");
    return grid;
}

} // namespace

TGridVariable ChooseVariable(const TNetCdfFile& file, const std::string& requested, const std::string& fileName)
{
    const std::string name = FileNamePart(fileName);
    if (!requested.empty()) {
        const int varid = file.FindVariable(requested);
        if (varid < 0)
            throw EProductFile(name + " has no variable \"" + requested + "\"." + VariableList(file));
        // A variable asked for by name is not tested for being a coordinate; only the search
        // without a name passes those over.
        const TGridVariable grid = AsGrid(file, varid);
        if (grid.Id < 0)
            throw EProductFile("The variable \"" + requested + "\" of " + name + " is not a numeric grid on (lat, lon)." + VariableList(file));
        return Checked(grid, fileName);
    }
    const int chlorophyll = file.FindVariable(Chlorophyll);
    // When this variable is missing or is not a grid, the search goes on below. When it is a grid
    // that Checked refuses, the error is raised and no other variable is tried.
    if (chlorophyll >= 0) {
        const TGridVariable grid = AsGrid(file, chlorophyll);
        if (grid.Id >= 0)
            return Checked(grid, fileName);
    }
    for (int v = 0; v < file.VariableCount(); ++v) {
        const TGridVariable grid = AsGrid(file, v);
        if (grid.Id >= 0 && !IsCoordinate(file, v))
            return Checked(grid, fileName);
    }
    throw EProductFile(name + " has no variable on (lat, lon) to show." + VariableList(file));
}

std::vector<std::string> GridVariables(const TNetCdfFile& file, const TGridVariable& grid)
{
    std::vector<std::string> names;
    for (int v = 0; v < file.VariableCount(); ++v) {
        const TGridVariable other = AsGrid(file, v);
        // Dimensions are compared by id, so a grid of equal size on other dimensions is left out.
        // The band axis is not compared: single grids and stacks are listed together.
        if (other.Id >= 0 && !IsCoordinate(file, v) && other.LatDimension == grid.LatDimension &&
            other.LonDimension == grid.LonDimension)
            names.push_back(other.Name);
    }
    return names;
}

} // namespace quorin
