// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfFile.h"

#include "FileNames.h"
#include "ProductError.h"

#include <netcdf.h>
#include <netcdf_mem.h>

namespace quorin {

namespace {

// Wraps a netCDF library dataset id in a move-only handle and reads metadata through it. Both
// openers ask the library for an id, raise through ThrowNetCdf when it refuses, and only then
// build the handle that closes the id when it goes. The metadata methods pass that id on and turn
// a failed library call into an empty, zero or -1 answer, so a caller tests the value and catches
// nothing.
std::string CannotOpen(const std::string& name)
{
    return "Cannot open " + FileNamePart(name) + ": it is damaged or not a netCDF file";
}

} // namespace

void ThrowNetCdf(const std::string& message, int status)
{
    ThrowWithReason(EProductFile(message), nc_strerror(status));
}

TNetCdfFile TNetCdfFile::Open(const std::string& path, const std::string& name)
{
    int id = -1;
    const int status = nc_open(path.c_str(), NC_NOWRITE, &id);
    if (status != NC_NOERR)
        ThrowNetCdf(CannotOpen(name.empty() ? path : name), status);
    // From here the handle owns the id, so an exception while the path is copied still closes the
    // dataset.
    TNetCdfFile file(id);
    file.FPath = path;
    return file;
}

TNetCdfFile TNetCdfFile::OpenMemory(const void* data, std::size_t size, const std::string& name)
{
    int id = -1;
    // Opened read-only, the library reads the bytes in place and never writes.
    const int status = nc_open_mem(name.c_str(), NC_NOWRITE, size, const_cast<void*>(data), &id);
    if (status != NC_NOERR)
        ThrowNetCdf(CannotOpen(name), status);
    TNetCdfFile file(id);
    // FPath stays empty here, as FData stays null in Open: that tells the two origins apart.
    file.FData = data;
    file.FSize = size;
    return file;
}

TNetCdfFile::~TNetCdfFile()
{
    // A handle that was moved from holds -1 and closes nothing.
    if (FId >= 0)
        nc_close(FId);
}

TNetCdfFile::TNetCdfFile(TNetCdfFile&& other) noexcept
    : FId(other.FId), FPath(std::move(other.FPath)), FData(other.FData), FSize(other.FSize)
{
    // Without this both handles would close the same id. The id alone decides ownership, so the
    // other's data pointer and size may stay.
    other.FId = -1;
}

bool TNetCdfFile::IsHdf5() const
{
    int format = 0;
    // A failed inquiry leaves 0, which matches neither constant, so the answer is false.
    nc_inq_format(FId, &format);
    return format == NC_FORMAT_NETCDF4 || format == NC_FORMAT_NETCDF4_CLASSIC;
}

std::string TNetCdfFile::FormatName() const
{
    int format = 0;
    nc_inq_format(FId, &format);
    switch (format) {
    case NC_FORMAT_CLASSIC: return "netCDF classic";
    case NC_FORMAT_64BIT_OFFSET: return "netCDF 64-bit offset";
    case NC_FORMAT_CDF5: return "netCDF CDF-5";
    case NC_FORMAT_NETCDF4: return "netCDF-4";
    case NC_FORMAT_NETCDF4_CLASSIC: return "netCDF-4 classic model";
    default: return "netCDF";
    }
}

std::string TNetCdfFile::Text(int varid, const char* name) const
{
    nc_type type = NC_NAT;
    std::size_t length = 0;
    if (nc_inq_att(FId, varid, name, &type, &length) != NC_NOERR)
        return {};
    if (type == NC_CHAR) {
        std::string text(length, '\0');
        if (nc_get_att_text(FId, varid, name, text.data()) != NC_NOERR)
            return {};
        // Writers often count the terminating zero.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        return text;
    }
    // Of an array of strings only the first is returned.
    if (type == NC_STRING && length >= 1) {
        std::vector<char*> strings(length, nullptr);
        if (nc_get_att_string(FId, varid, name, strings.data()) != NC_NOERR)
            return {};
        std::string text = strings[0] ? strings[0] : "";
        // The library allocated every string in the array, so all are given back, after the first
        // has been copied.
        nc_free_string(length, strings.data());
        return text;
    }
    return {};
}

std::vector<double> TNetCdfFile::Numbers(int varid, const char* name) const
{
    nc_type type = NC_NAT;
    std::size_t length = 0;
    // Type numbers above NC_MAX_ATOMIC_TYPE are user-defined types, which have no conversion to
    // double.
    if (nc_inq_att(FId, varid, name, &type, &length) != NC_NOERR || type == NC_CHAR || type == NC_STRING || type > NC_MAX_ATOMIC_TYPE)
        return {};
    std::vector<double> values(length);
    if (length == 0 || nc_get_att_double(FId, varid, name, values.data()) != NC_NOERR)
        return {};
    return values;
}

std::optional<double> TNetCdfFile::Number(int varid, const char* name) const
{
    const std::vector<double> values = Numbers(varid, name);
    if (values.empty())
        return std::nullopt;
    // An attribute holding 0, 100 answers 0.
    return values.front();
}

std::string TNetCdfFile::VariableName(int varid) const
{
    // Zeroed with room for the terminator, so a failed inquiry gives an empty name.
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_varname(FId, varid, name);
    return name;
}

std::string TNetCdfFile::DimensionName(int dimid) const
{
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_dimname(FId, dimid, name);
    return name;
}

std::vector<int> TNetCdfFile::VariableDimensions(int varid) const
{
    int count = 0;
    // A scalar variable has no dimensions and gives the same empty list as a failed inquiry.
    if (nc_inq_varndims(FId, varid, &count) != NC_NOERR || count <= 0)
        return {};
    std::vector<int> dims(std::size_t(count), -1);
    if (nc_inq_vardimid(FId, varid, dims.data()) != NC_NOERR)
        return {};
    return dims;
}

int TNetCdfFile::VariableType(int varid) const
{
    nc_type type = NC_NAT;
    nc_inq_vartype(FId, varid, &type);
    return type;
}

int TNetCdfFile::VariableCount() const
{
    int count = 0;
    nc_inq_nvars(FId, &count);
    return count;
}

int TNetCdfFile::FindVariable(const std::string& name) const
{
    int varid = -1;
    return nc_inq_varid(FId, name.c_str(), &varid) == NC_NOERR ? varid : -1;
}

} // namespace quorin
