// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <netcdf.h>

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// netCDF files written for a test with the library itself.
namespace ncfixture {

// Turns a plain in-memory description into a netCDF file through the library's C interface. A File
// lists dimensions, variables and global attributes, and Write puts them on disk in a fixed order:
// dimensions, then variables with their attributes, then globals, then the values once define mode
// has ended. Dimensions have to come first because DefineVariable finds them by name. Library
// status codes go through Check, so a failed call ends the write with an exception. Grid builds a
// ready File for a latitude/longitude raster.
struct Attribute {
    std::string Name;
    nc_type Type = NC_FLOAT;
    std::vector<double> Numbers;
    std::string Text; // used when Type is NC_CHAR
};

// The values are given as doubles whatever `type` is; the library converts them when PutAttribute
// writes them.
inline Attribute Number(const std::string& name, nc_type type, std::vector<double> values)
{
    return {name, type, std::move(values), {}};
}

inline Attribute Text(const std::string& name, const std::string& text)
{
    return {name, NC_CHAR, {}, text};
}

struct Variable {
    std::string Name;
    nc_type Type = NC_FLOAT;
    std::vector<std::string> Dimensions;
    std::vector<double> Values; // in the file's order; converted to Type by the library
    std::vector<Attribute> Attributes;
    // Takes effect only on variables with exactly two dimensions, and Chunks wins when both are
    // set.
    bool Compressed = false;    // netCDF-4 only: deflated in chunks of 64 rows
    // netCDF-4 only: chunked so, one size per dimension, shuffled and
    // deflated; empty: as Compressed says.
    std::vector<std::size_t> Chunks = {};
};

struct File {
    int Mode = NC_NETCDF4;      // 0 classic, NC_64BIT_OFFSET, NC_64BIT_DATA, NC_NETCDF4
    std::vector<std::pair<std::string, std::size_t>> Dimensions; // length 0: unlimited
    std::vector<Variable> Variables;
    std::vector<Attribute> Globals;
};

inline void Check(int status, const std::string& what)
{
    if (status != NC_NOERR)
        throw std::runtime_error(what + ": " + nc_strerror(status));
}

inline void PutAttribute(int nc, int varid, const Attribute& a)
{
    if (a.Type == NC_CHAR)
        Check(nc_put_att_text(nc, varid, a.Name.c_str(), a.Text.size(), a.Text.c_str()), a.Name);
    else
        Check(nc_put_att_double(nc, varid, a.Name.c_str(), a.Type, a.Numbers.size(), a.Numbers.data()), a.Name);
}

// Has to run in define mode, after the dimensions exist; the returned id is what Write later uses
// to store the values.
inline int DefineVariable(int nc, const Variable& v, int mode)
{
    std::vector<int> dims;
    for (const std::string& name : v.Dimensions) {
        int id = -1;
        Check(nc_inq_dimid(nc, name.c_str(), &id), name);
        dims.push_back(id);
    }
    int varid = -1;
    Check(nc_def_var(nc, v.Name.c_str(), v.Type, int(dims.size()), dims.data(), &varid), v.Name);
    // The mode is compared whole, so a mode that combines NC_NETCDF4 with another flag keeps the
    // library's default layout.
    if (!v.Chunks.empty() && mode == NC_NETCDF4) {
        Check(nc_def_var_chunking(nc, varid, NC_CHUNKED, v.Chunks.data()), v.Name);
        Check(nc_def_var_deflate(nc, varid, 1, 1, 1), v.Name);
    } else if (v.Compressed && mode == NC_NETCDF4 && dims.size() == 2) {
        // A chunk spans whole rows, so the column count is needed first: a 2160 by 4320 variable
        // gets chunks of 64 by 4320. The library refuses a chunk longer than a fixed dimension, so
        // fixed rows must number at least 64.
        std::size_t columns = 0;
        Check(nc_inq_dimlen(nc, dims[1], &columns), v.Name);
        const std::size_t chunks[2] = {64, columns};
        Check(nc_def_var_chunking(nc, varid, NC_CHUNKED, chunks), v.Name);
        // Deflate level 1 as above, but without the shuffle filter.
        Check(nc_def_var_deflate(nc, varid, 0, 1, 1), v.Name);
    }
    for (const Attribute& a : v.Attributes)
        PutAttribute(nc, varid, a);
    return varid;
}

inline void Write(const std::string& path, const File& file)
{
    int nc = -1;
    Check(nc_create(path.c_str(), file.Mode | NC_CLOBBER, &nc), path);
    for (const auto& [name, length] : file.Dimensions) {
        int id = -1;
        Check(nc_def_dim(nc, name.c_str(), length == 0 ? NC_UNLIMITED : length, &id), name);
    }
    // Runs parallel to file.Variables: ids[i] belongs to variable i.
    std::vector<int> ids;
    for (const Variable& v : file.Variables)
        ids.push_back(DefineVariable(nc, v, file.Mode));
    for (const Attribute& a : file.Globals)
        PutAttribute(nc, NC_GLOBAL, a);
    // Classic formats take values only after define mode has ended.
    Check(nc_enddef(nc), path);
    for (std::size_t i = 0; i < file.Variables.size(); ++i) {
        const Variable& v = file.Variables[i];
        // A variable without values is still defined, with its attributes, but nothing is written
        // to it.
        if (v.Values.empty())
            continue;
        std::vector<std::size_t> start(v.Dimensions.size(), 0), count(v.Dimensions.size(), 0);
        // Cells in one step of the first dimension. With an empty unlimited dimension before 3 by
        // 8 cells, rest is 24, so 48 values make 2 records. A later variable on that dimension
        // finds length 2 and must bring as many records.
        std::size_t rest = 1;
        for (std::size_t d = 0; d < v.Dimensions.size(); ++d) {
            int id = -1;
            Check(nc_inq_dimid(nc, v.Dimensions[d].c_str(), &id), v.Name);
            Check(nc_inq_dimlen(nc, id, &count[d]), v.Name);
            if (d > 0)
                rest *= count[d];
        }
        // An unlimited first dimension gets as many records as the values fill.
        if (!count.empty() && count[0] == 0)
            count[0] = v.Values.size() / rest;
        // The library reads the product of `count` values from the pointer and cannot see the
        // vector's size, so Values must hold at least that many.
        Check(nc_put_vara_double(nc, ids[i], start.data(), count.data(), v.Values.data()), v.Name);
    }
    Check(nc_close(nc), path);
}

// Cell centres of `count` cells spanning [from, to], in order.
inline std::vector<double> Centres(std::size_t count, double from, double to)
{
    std::vector<double> centres(count);
    // Negative when `from` is the larger, which gives descending centres: 3 cells from 90 to -90
    // have step -60 and centres 60, 0 and -60.
    const double step = (to - from) / double(count);
    for (std::size_t i = 0; i < count; ++i)
        centres[i] = from + (double(i) + 0.5) * step;
    return centres;
}

// A global grid with coordinate variables and one variable on (lat, lon).
inline File Grid(std::size_t rows, std::size_t columns, Variable data, bool latAscending = false, bool lon0To360 = false)
{
    File file;
    file.Dimensions = {{"lat", rows}, {"lon", columns}};
    // Only the coordinate values change direction; the data is not flipped, so its values must
    // already be in the chosen row order.
    Variable lat{"lat", NC_FLOAT, {"lat"}, latAscending ? Centres(rows, -90, 90) : Centres(rows, 90, -90), {Text("units", "degrees_north")}};
    Variable lon{"lon", NC_FLOAT, {"lon"}, lon0To360 ? Centres(columns, 0, 360) : Centres(columns, -180, 180), {Text("units", "degrees_east")}};
    // Replaces whatever dimensions the caller set, so callers can leave them empty.
    data.Dimensions = {"lat", "lon"};
    file.Variables = {std::move(data), std::move(lat), std::move(lon)};
    return file;
}

} // namespace ncfixture
