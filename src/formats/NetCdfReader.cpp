// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfReader.h"

#include "ArchiveGrids.h"
#include "FileNames.h"
#include "NetCdfClassicLayout.h"
#include "NetCdfFile.h"
#include "NetCdfIsolatedRead.h"
#include "NetCdfPointSession.h"
#include "NetCdfProduct.h"
#include "ProductError.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <netcdf.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quorin {

namespace {

// The library keeps global state and is not safe to call from two threads
// at once: one classic read at a time (netCDF-4 reads run in helpers).
std::mutex& LibraryLock()
{
    static std::mutex lock;
    return lock;
}

bool IsClassic(const TByteSource& bytes)
{
    char magic[3] = {};
    return bytes.Read(0, magic, 3) && magic[0] == 'C' && magic[1] == 'D' && magic[2] == 'F';
}

// A classic header is checked before the library reads it: the library
// sizes its tables by the header's counts without checking them, and a
// damaged count makes it fail an allocation and crash. Nothing but a
// classic file is read in this process: the library would look for an HDF5
// signature further in any other.
void CheckClassicLayout(const TByteSource& bytes, const std::string& name)
{
    if (!IsClassic(bytes))
        ThrowWithReason(EProductFile("Cannot open " + FileNamePart(name) + ": it is damaged or not a netCDF file"), nc_strerror(NC_ENOTNC));
    const TClassicLayout layout = ReadClassicLayout(bytes);
    const std::string holds = "File cut short: " + FileNamePart(name) + " holds " + std::to_string(bytes.Size()) + " bytes";
    switch (layout.State) {
    case TClassicLayout::HeaderDamaged:
        ThrowWithReason(EProductFile("Cannot open " + FileNamePart(name) + ": it is damaged or not a netCDF file"), nc_strerror(NC_ENOTNC));
    case TClassicLayout::HeaderCutShort:
        ThrowWithReason(EProductFile(holds + ", less than its header."), nc_strerror(NC_ETRUNC));
    case TClassicLayout::Read:
        if (layout.DataEnd > bytes.Size())
            ThrowWithReason(EProductFile(holds + ", but its header lays out " + std::to_string(layout.DataEnd) + "."), nc_strerror(NC_ETRUNC));
    }
}

bool IsHdf5(const void* head, std::size_t size)
{
    static const std::uint8_t Hdf5[8] = {0x89, 'H', 'D', 'F', 0x0d, 0x0a, 0x1a, 0x0a};
    return size >= 8 && std::memcmp(head, Hdf5, 8) == 0;
}

bool IsHdf5File(const std::string& path)
{
    std::uint8_t head[8] = {};
    try {
        return TFileBytes(path).Read(0, head, sizeof head) && IsHdf5(head, sizeof head);
    } catch (const EProductFile&) {
        return false; // the library's open says why it cannot be read
    }
}

// A classic file is read here, under the library's lock, band by band,
// asking between bands whether to stop.
TReadResult ReadInProcess(const TNetCdfFile& file, const std::string& name, const TReadOptions& options)
{
    const auto memory = [](std::size_t count) { return std::shared_ptr<float[]>(new float[count]); };
    const auto bandDone = [&options](std::size_t, std::size_t) {
        if (options.Cancelled && options.Cancelled())
            throw ELoadCancelled();
    };
    return ReadNetCdfProduct(file, name, options, memory, bandDone);
}

// The bytes of a netCDF-4 file held in memory, in a memory file the helper
// inherits.
int MemoryFile(const void* data, std::size_t size, const std::string& name)
{
    const int descriptor = ::memfd_create("quorin-netcdf-input", MFD_CLOEXEC);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (descriptor >= 0 && done < size) {
        const ssize_t n = ::write(descriptor, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    if (descriptor < 0 || done < size) {
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        ThrowWithReason(EProductFile("Cannot read " + FileNamePart(name) + ": no memory for its bytes"), std::strerror(error));
    }
    return descriptor;
}

} // namespace

const TNetCdfReader& TNetCdfReader::Instance()
{
    static const TNetCdfReader reader;
    return reader;
}

bool TNetCdfReader::Accepts(const std::uint8_t* head, std::size_t size) const
{
    if (IsHdf5(head, size))
        return true;
    return size >= 4 && head[0] == 'C' && head[1] == 'D' && head[2] == 'F' && (head[3] == 1 || head[3] == 2 || head[3] == 5);
}

TReadResult TNetCdfReader::Read(const std::string& path, const TReadOptions& options) const
{
    // The HDF5 library never reads an HDF5 file in this process.
    if (IsHdf5File(path))
        return ReadNetCdfIsolated({path, -1}, path, options);
    const std::lock_guard<std::mutex> lock(LibraryLock());
    CheckClassicLayout(TFileBytes(path), path);
    const TNetCdfFile file = TNetCdfFile::Open(path);
    return ReadInProcess(file, path, options);
}

TProductPoint TNetCdfReader::ReadPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                                       TNetCdfPointSession& netCdf) const
{
    if (IsHdf5File(path))
        return netCdf.Read(path, options, lat, lon);
    return TProductReader::ReadPoint(path, options, lat, lon, netCdf);
}

TReadResult ReadNetCdfMemory(const void* data, std::size_t size, const std::string& name, const TReadOptions& options)
{
    if (IsHdf5(data, size)) {
        const int descriptor = MemoryFile(data, size, name);
        try {
            TReadResult result = ReadNetCdfIsolated({{}, descriptor}, name, options);
            ::close(descriptor);
            return result;
        } catch (...) {
            ::close(descriptor);
            throw;
        }
    }
    const std::lock_guard<std::mutex> lock(LibraryLock());
    CheckClassicLayout(TMemoryBytes(data, size), name);
    const TNetCdfFile file = TNetCdfFile::OpenMemory(data, size, name);
    return ReadInProcess(file, name, options);
}

} // namespace quorin
