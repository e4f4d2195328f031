// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenPoint.h"

#include "CellEncoding.h"
#include "CompressedTwin.h"
#include "Hdf4Descriptors.h"
#include "LoadFeedback.h"
#include "MemoryTwin.h"
#include "ProductError.h"
#include "ProductLayout.h"
#include "RawProductReader.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <unistd.h>

namespace quorin {

namespace {

using ProductLayout::TCellEncoding;

constexpr std::uint64_t AllBytes = std::numeric_limits<std::uint64_t>::max();

// The readers ask the feedback between bands whether to stop.
TReadOptions AskingFeedback(const TReadOptions& read, TLoadFeedback& feedback)
{
    TReadOptions asking = read;
    if (!asking.Cancelled)
        asking.Cancelled = [&feedback] { return feedback.Cancelled(); };
    return asking;
}

// The grid and encoding whose raster has exactly the declared length: the
// four lengths of the archive's grids and encodings all differ.
struct TDeclaredLayout {
    ProductLayout::TGrid Grid;
    TCellEncoding Encoding;
};

std::optional<TDeclaredLayout> LayoutOfRaster(std::uint64_t rasterLength)
{
    for (const TArchiveGrid& grid : ArchiveGrids)
        if (const auto encoding = EncodingForRasterLength(rasterLength, grid))
            return TDeclaredLayout{grid, *encoding};
    return std::nullopt;
}

// The first bytes of a product being decompressed, read back from its
// memory file.
std::vector<std::uint8_t> FinalBytes(int handle, std::uint64_t count)
{
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(handle, bytes.data() + done, count - done, off_t(done));
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    bytes.resize(done);
    return bytes;
}

// How far a raw product must be decompressed for the cell at the point,
// once its header is final: to the end of that cell when the HDF4 header
// gives a raster of one of the archive's grids (and the point lies on it),
// else all of it.
class TCellBytes {
public:
    TCellBytes(double lat, double lon) : FLat(lat), FLon(lon) {}

    std::uint64_t operator()(int handle, std::uint64_t bytesFinal)
    {
        if (bytesFinal < ProductLayout::RasterOffset)
            return 0;
        const std::vector<std::uint8_t> head = FinalBytes(handle, bytesFinal);
        const auto declared = Hdf4ElementLength(head.data(), head.size(), ProductLayout::RasterOffset);
        Layout = declared ? LayoutOfRaster(*declared) : std::nullopt;
        if (!Layout)
            return AllBytes;
        std::int32_t row = 0, column = 0;
        if (!PointCell(TGeoExtent(), Layout->Grid.Rows, Layout->Grid.Columns, FLat, FLon, row, column))
            return ProductLayout::RasterOffset;
        const std::uint64_t cell = std::uint64_t(row) * std::uint64_t(Layout->Grid.Columns) + std::uint64_t(column);
        return ProductLayout::RasterOffset + (cell + 1) * std::uint64_t(ProductLayout::CellWidth(Layout->Encoding));
    }

    std::optional<TDeclaredLayout> Layout;

private:
    double FLat;
    double FLon;
};

// The point of a raw product of which only the first bytes were
// decompressed, up to the cell: read as a whole product of the declared
// raster and the tables after it.
TProductPoint PointOfPrefix(const TMemoryTwin& prefix, const TDeclaredLayout& layout, const std::string& name, double lat,
                            double lon)
{
    const std::uint64_t raster = ProductLayout::RequiredSize(layout.Grid, layout.Encoding);
    const std::uint64_t claimed = std::max<std::uint64_t>(prefix.Size, raster + 1);
    TReadResult read = ReadRawProductBytes(prefix.Bytes.get(), prefix.Size, claimed, name);
    TProductPoint point;
    TProductModel& model = *read.Model;
    if (read.Notice.empty() && model.Rows > 0) {
        TPointCell& cell = point.Cell;
        cell.Inside = PointCell(model.Extent, model.Rows, model.Columns, lat, lon, cell.Row, cell.Column);
        const std::uint64_t end = ProductLayout::RasterOffset +
                                  (std::uint64_t(cell.Row) * std::uint64_t(model.Columns) + std::uint64_t(cell.Column) + 1) *
                                      model.CellWidth();
        if (cell.Inside && end <= prefix.Size) {
            // The cells up to this one are in memory; the model reads no other.
            model.Cells = prefix.Bytes.get() + ProductLayout::RasterOffset;
            cell.Value = model.ValueAt(cell.Row, cell.Column);
            model.Cells = nullptr;
        }
    }
    point.Read = std::move(read);
    return point;
}

// Runs the .bz2 stage, turning its failures into the message that names
// the product, as OpenProduct does; a cancel stays a cancel.
template <class Stage>
auto Decompress(const std::string& path, Stage stage)
{
    try {
        return stage();
    } catch (const ELoadCancelled&) {
        throw;
    } catch (const std::exception& error) {
        ThrowWithReason(EDecompressionFailed("Error with file:  " + path), error.what());
    }
}

TProductPoint CompressedPoint(const std::string& path, const TOpenOptions& options, double lat, double lon,
                              TLoadFeedback& feedback)
{
    TCellBytes needed(lat, lon);
    const TMemoryPrefix prefix = Decompress(path, [&] {
        return DecompressPrefixIntoMemory(path, feedback, [&needed](int handle, std::uint64_t final) { return needed(handle, final); });
    });
    if (feedback.Cancelled())
        throw ELoadCancelled();
    // The twin's name chooses the cell encoding, as it does for a twin on disk.
    const std::string name = TwinPath(path);
    if (!prefix.Whole && needed.Layout)
        return PointOfPrefix(prefix.Twin, *needed.Layout, name, lat, lon);
    const TMemoryTwin& twin = prefix.Twin;
    TReadResult read = ReadProductBytes(twin.Bytes.get(), twin.Size, name, AskingFeedback(options.Read, feedback));
    if (read.Model && read.Model->HasCells())
        read.Model->CellOwner = std::shared_ptr<const void>(twin.Bytes, twin.Bytes.get());
    return PointOfProduct(std::move(read), lat, lon);
}

} // namespace

TProductPoint OpenProductPoint(const std::string& path, const TOpenOptions& options, double lat, double lon,
                               TLoadFeedback& feedback, TNetCdfPointSession& netCdf)
{
    if (!IsCompressedName(path))
        return ReadProductPoint(path, AskingFeedback(options.Read, feedback), lat, lon, netCdf);
    if (const std::string twin = CurrentTwin(path, options.Cache); !twin.empty())
        return ReadProductPoint(twin, AskingFeedback(options.Read, feedback), lat, lon, netCdf);
    return CompressedPoint(path, options, lat, lon, feedback);
}

TReadResult DescribeProduct(const std::string& path, const TOpenOptions& options, TLoadFeedback& feedback,
                            TNetCdfPointSession& netCdf)
{
    // No point lies at NaN: no cell is read.
    const double nowhere = std::numeric_limits<double>::quiet_NaN();
    return OpenProductPoint(path, options, nowhere, nowhere, feedback, netCdf).Read;
}

} // namespace quorin
