// SPDX-License-Identifier: GPL-3.0-or-later
#include "CellsCutShort.h"
#include "NetCdfReader.h"
#include "ProductError.h"
#include "ProductReader.h"
#include "RawProductReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin {

namespace {

// The formats in the order they are asked; the raw layout comes last and
// takes every file.
const TProductReader* const Readers[] = {
    &TNetCdfReader::Instance(),
    &TRawProductReader::Instance(),
};

void RefuseNonRegular(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return; // the reader's own open reports a missing or unreadable file
    if (S_ISDIR(info.st_mode))
        throw EProductFile("\"" + path + "\" is a folder, not a product file");
    if (!S_ISREG(info.st_mode))
        throw EProductFile("\"" + path + "\" is not a regular file");
}

// The first bytes of the file; fewer for a short file, none when it cannot
// be read (its reader then reports why).
std::size_t ReadHead(const std::string& path, std::array<std::uint8_t, TProductReader::HeadSize>& head)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    return got;
}

const TProductReader& ReaderFor(const std::string& path)
{
    RefuseNonRegular(path);
    std::array<std::uint8_t, TProductReader::HeadSize> head{};
    const std::size_t size = ReadHead(path, head);
    for (const TProductReader* reader : Readers)
        if (reader->Accepts(head.data(), size))
            return *reader;
    return TRawProductReader::Instance();
}

} // namespace

TProductPoint TProductReader::ReadPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                                        TNetCdfPointSession&) const
{
    return PointOfProduct(Read(path, options), lat, lon);
}

TReadResult ReadProduct(const std::string& path, const TReadOptions& options)
{
    return ReaderFor(path).Read(path, options);
}

TProductPoint ReadProductPoint(const std::string& path, const TReadOptions& options, double lat, double lon,
                               TNetCdfPointSession& netCdf)
{
    return ReaderFor(path).ReadPoint(path, options, lat, lon, netCdf);
}

TProductPoint PointOfProduct(TReadResult read, double lat, double lon)
{
    TProductPoint point;
    if (read.Notice.empty() && read.Model->HasCells()) {
        const TProductModel& model = *read.Model;
        TPointCell& cell = point.Cell;
        cell.Inside = PointCell(model.Extent, model.Rows, model.Columns, lat, lon, cell.Row, cell.Column);
        if (cell.Inside)
            cell.Value = model.ValueAt(cell.Row, cell.Column);
        // A mapped file cut short while it was read gives zeros, not its value.
        if (DropCellsCutShort(read))
            point.Cell = TPointCell();
    }
    read.Model->Cells = nullptr;
    read.Model->CellOwner.reset();
    point.Read = std::move(read);
    return point;
}

TReadResult ReadProductBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                             const TReadOptions& options)
{
    if (TNetCdfReader::Instance().Accepts(bytes, std::min(size, TProductReader::HeadSize)))
        return ReadNetCdfMemory(bytes, size, name, options);
    return ReadRawProductBytes(bytes, size, size, name);
}

} // namespace quorin
