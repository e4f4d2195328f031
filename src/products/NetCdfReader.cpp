/*
 * Recognises netCDF files by their leading bytes through one shared, stateless reader, whose Read
 * raises EProductFile for every path.
 */
#include "NetCdfReader.h"

#include "ProductError.h"

#include <cstring>

namespace quorin {

const TNetCdfReader& TNetCdfReader::Instance()
{
    static const TNetCdfReader reader;
    return reader;
}

bool TNetCdfReader::Accepts(const std::uint8_t* head, std::size_t size) const
{
    static const std::uint8_t Hdf5[8] = {0x89, 'H', 'D', 'F', 0x0d, 0x0a, 0x1a, 0x0a};
    if (size >= 8 && std::memcmp(head, Hdf5, 8) == 0)
        return true;
    // Four bytes suffice here, so a head too short for the HDF5 test can still match; size is
    // checked before indexing.
    return size >= 4 && head[0] == 'C' && head[1] == 'D' && head[2] == 'F' && (head[3] == 1 || head[3] == 2 || head[3] == 5);
}

TReadResult TNetCdfReader::Read(const std::string& path, const TReadOptions&) const
{
    throw EProductFile("Cannot read " + path + ": netCDF products are not supported yet");
}

} // namespace quorin
