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

constexpr const char* Chlorophyll = "chlor_a";

bool IsNumeric(int type)
{
    return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR;
}

// The variable as a grid, or Id -1 when it is not one.
TGridVariable AsGrid(const TNetCdfFile& file, int varid)
{
    TGridVariable grid;
    const std::vector<int> dims = file.VariableDimensions(varid);
    if (dims.size() != 2 || !IsNumeric(file.VariableType(varid)))
        return grid;
    if (file.DimensionName(dims[0]) != "lat" || file.DimensionName(dims[1]) != "lon")
        return grid;
    std::size_t rows = 0, columns = 0;
    if (nc_inq_dimlen(file.Id(), dims[0], &rows) != NC_NOERR || nc_inq_dimlen(file.Id(), dims[1], &columns) != NC_NOERR)
        return grid;
    grid.Id = varid;
    grid.Name = file.VariableName(varid);
    grid.LatDimension = dims[0];
    grid.LonDimension = dims[1];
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
        const TGridVariable grid = AsGrid(file, varid);
        if (grid.Id < 0)
            throw EProductFile("The variable \"" + requested + "\" of " + name + " is not a numeric grid on (lat, lon)." + VariableList(file));
        return Checked(grid, fileName);
    }
    const int chlorophyll = file.FindVariable(Chlorophyll);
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
    throw EProductFile(name + " has no two-dimensional variable on (lat, lon) to show." + VariableList(file));
}

} // namespace quorin
