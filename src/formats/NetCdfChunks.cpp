// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfChunks.h"

#include "ChunkFilters.h"
#include "NetCdfFile.h"
#include "NetCdfVariableChoice.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include <hdf5.h>
#include <netcdf.h>

namespace quorin {

namespace {

// An HDF5 identifier closed with its own call when it goes.
class THandle {
public:
    THandle(hid_t id, herr_t (*close)(hid_t)) : FId(id), FClose(close) {}
    ~THandle()
    {
        if (FId >= 0)
            FClose(FId);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    hid_t Get() const { return FId; }
    bool Valid() const { return FId >= 0; }

private:
    hid_t FId;
    herr_t (*FClose)(hid_t);
};

hid_t NativeType(int netCdfType)
{
    switch (netCdfType) {
    case NC_BYTE: return H5T_NATIVE_SCHAR;
    case NC_UBYTE: return H5T_NATIVE_UCHAR;
    case NC_SHORT: return H5T_NATIVE_SHORT;
    case NC_USHORT: return H5T_NATIVE_USHORT;
    case NC_INT: return H5T_NATIVE_INT;
    case NC_UINT: return H5T_NATIVE_UINT;
    case NC_INT64: return H5T_NATIVE_LLONG;
    case NC_UINT64: return H5T_NATIVE_ULLONG;
    case NC_FLOAT: return H5T_NATIVE_FLOAT;
    case NC_DOUBLE: return H5T_NATIVE_DOUBLE;
    default: return -1;
    }
}

// The file the HDF5 library opens a second time, beside the netCDF
// library's handle: a path, or the bytes in memory as a file image.
hid_t OpenHdf5(const TNetCdfFile& file)
{
    const THandle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access.Valid())
        return -1;
    if (file.MemoryData() == nullptr)
        return H5Fopen(file.Path().c_str(), H5F_ACC_RDONLY, access.Get());
    if (H5Pset_fapl_core(access.Get(), 1 << 20, 0) < 0 ||
        H5Pset_file_image(access.Get(), const_cast<void*>(file.MemoryData()), file.MemorySize()) < 0)
        return -1;
    return H5Fopen("netcdf-in-memory", H5F_ACC_RDONLY, access.Get());
}

bool FiltersReadHere(hid_t creation, std::vector<int>& filters)
{
    const int count = H5Pget_nfilters(creation);
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        unsigned flags = 0, config = 0;
        std::size_t values = 0;
        const H5Z_filter_t filter = H5Pget_filter2(creation, unsigned(i), &flags, &values, nullptr, 0, nullptr, &config);
        if (filter != H5Z_FILTER_DEFLATE && filter != H5Z_FILTER_SHUFFLE)
            return false;
        filters.push_back(filter);
    }
    return true;
}

// The value of the cells of a chunk never written, as the library gives
// it; false when the library would leave them unset.
bool FillValue(hid_t creation, hid_t memoryType, std::vector<std::uint8_t>& fill)
{
    H5D_fill_time_t time{};
    H5D_fill_value_t defined{};
    if (H5Pget_fill_time(creation, &time) < 0 || time == H5D_FILL_TIME_NEVER || H5Pfill_value_defined(creation, &defined) < 0 ||
        defined == H5D_FILL_VALUE_UNDEFINED)
        return false;
    return H5Pget_fill_value(creation, memoryType, fill.data()) >= 0;
}

// The stored size of the chunk at `offset`, 0 for one the file does not
// store; none when the index cannot tell.
std::optional<hsize_t> StoredSize(hid_t dataset, const hsize_t* offset)
{
    hsize_t size = 0;
    if (H5Dget_chunk_storage_size(dataset, offset, &size) >= 0)
        return size;
    // The size of a chunk never written is an error; the slower question,
    // which walks the whole index, tells it apart.
    unsigned mask = 0;
    haddr_t address = 0;
    if (H5Dget_chunk_info_by_coord(dataset, offset, &mask, &address, &size) < 0 || address != HADDR_UNDEF)
        return std::nullopt;
    return 0;
}

} // namespace

TChunkCount CountChunks(const TNetCdfFile& file, const TGridVariable& grid)
{
    int storage = 0;
    std::size_t chunks[NC_MAX_VAR_DIMS] = {};
    if (!file.IsHdf5() || nc_inq_var_chunking(file.Id(), grid.Id, &storage, chunks) != NC_NOERR || storage != NC_CHUNKED)
        return {};
    // The rows and columns among the chunk's sizes, and the band's chunk
    // of a stacked variable: only the chunks that hold the band are read.
    const std::size_t at = grid.BandPlace == 0 ? 1 : 0;
    if (chunks[at] == 0 || chunks[at + 1] == 0 || (grid.BandPlace >= 0 && chunks[grid.BandPlace] == 0))
        return {};
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const THandle hdf5(OpenHdf5(file), H5Fclose);
    if (!hdf5.Valid() || H5Lexists(hdf5.Get(), grid.Name.c_str(), H5P_DEFAULT) <= 0)
        return {};
    const THandle dataset(H5Dopen2(hdf5.Get(), grid.Name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!dataset.Valid())
        return {};
    hsize_t offset[3] = {0, 0, 0};
    if (grid.BandPlace >= 0)
        offset[grid.BandPlace] = grid.Band / chunks[grid.BandPlace] * chunks[grid.BandPlace];
    // The library reads a chunk that its index lookup does not find as the
    // fill value: one never written, and also one behind a damaged key,
    // which a walk of the whole index would still find elsewhere.
    TChunkCount count;
    for (std::size_t row = 0; row < grid.Rows; row += chunks[at])
        for (std::size_t column = 0; column < grid.Columns; column += chunks[at + 1]) {
            offset[at] = row;
            offset[at + 1] = column;
            hsize_t size = 0;
            ++count.Chunks;
            if (H5Dget_chunk_storage_size(dataset.Get(), offset, &size) < 0 || size == 0)
                ++count.NotStored;
        }
    return count;
}

TChunkedVariable::~TChunkedVariable()
{
    if (FDataset >= 0)
        H5Dclose(FDataset);
    if (FFile >= 0)
        H5Fclose(FFile);
}

std::unique_ptr<TChunkedVariable> TChunkedVariable::Open(const TNetCdfFile& file, const TGridVariable& grid, int netCdfType,
                                                         std::size_t elementSize)
{
    int storage = 0;
    std::size_t netCdfChunks[NC_MAX_VAR_DIMS] = {};
    const hid_t memoryType = NativeType(netCdfType);
    if (!file.IsHdf5() || memoryType < 0 || nc_inq_var_chunking(file.Id(), grid.Id, &storage, netCdfChunks) != NC_NOERR ||
        storage != NC_CHUNKED)
        return nullptr;
    // The library's own complaints stay out of the way: a read it refuses
    // here falls back to the netCDF library, which says what is wrong.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);

    std::unique_ptr<TChunkedVariable> variable(new TChunkedVariable());
    TChunkedVariable& v = *variable;
    v.FFile = OpenHdf5(file);
    if (v.FFile < 0 || H5Lexists(v.FFile, grid.Name.c_str(), H5P_DEFAULT) <= 0)
        return nullptr;
    v.FDataset = H5Dopen2(v.FFile, grid.Name.c_str(), H5P_DEFAULT);
    if (v.FDataset < 0)
        return nullptr;
    const THandle space(H5Dget_space(v.FDataset), H5Sclose);
    const THandle type(H5Dget_type(v.FDataset), H5Tclose);
    const THandle creation(H5Dget_create_plist(v.FDataset), H5Pclose);
    // The rows and columns among the dimensions, and the bands' axis of a
    // stacked variable.
    const int rank = grid.BandPlace >= 0 ? 3 : 2;
    const std::size_t at = grid.BandPlace == 0 ? 1 : 0;
    hsize_t dims[3] = {0, 0, 0}, chunkDims[3] = {0, 0, 0};
    if (!space.Valid() || !type.Valid() || !creation.Valid() || H5Sget_simple_extent_ndims(space.Get()) != rank ||
        H5Sget_simple_extent_dims(space.Get(), dims, nullptr) != rank || dims[at] != grid.Rows ||
        dims[at + 1] != grid.Columns || (rank == 3 && dims[grid.BandPlace] != grid.Bands) ||
        H5Tequal(type.Get(), memoryType) <= 0 || H5Tget_size(type.Get()) != elementSize ||
        H5Pget_layout(creation.Get()) != H5D_CHUNKED || H5Pget_chunk(creation.Get(), rank, chunkDims) != rank ||
        chunkDims[at] == 0 || chunkDims[at + 1] == 0 || (rank == 3 && chunkDims[grid.BandPlace] == 0))
        return nullptr;
    v.FRows = grid.Rows;
    v.FColumns = grid.Columns;
    v.FChunkRows = chunkDims[at];
    v.FChunkColumns = chunkDims[at + 1];
    v.FChunksAcross = (v.FColumns + v.FChunkColumns - 1) / v.FChunkColumns;
    v.FElementSize = elementSize;
    if (rank == 3) {
        v.FPlanePlace = grid.BandPlace;
        v.FChunkPlanes = chunkDims[grid.BandPlace];
        v.FFirstPlane = grid.Band / v.FChunkPlanes * v.FChunkPlanes;
        v.FPlane = grid.Band - v.FFirstPlane;
    }
    v.FFill.assign(elementSize, 0);
    // Each thread holds a few chunks at once: huge ones are the library's.
    if (std::uint64_t(v.FChunkRows) * v.FChunkColumns * v.FChunkPlanes * elementSize > (std::uint64_t(64) << 20))
        return nullptr;
    if (!FiltersReadHere(creation.Get(), v.FFilters) || !FillValue(creation.Get(), memoryType, v.FFill))
        return nullptr;
    for (std::size_t k = 1; k < v.FChunkColumns; ++k)
        v.FFill.insert(v.FFill.end(), v.FFill.begin(), v.FFill.begin() + std::ptrdiff_t(elementSize));
    return variable;
}

void TChunkedVariable::ChunkOffset(std::size_t band, std::size_t chunkColumn, unsigned long long* offset) const
{
    static_assert(std::is_same_v<hsize_t, unsigned long long>);
    const std::size_t at = FPlanePlace == 0 ? 1 : 0;
    offset[at] = band * FChunkRows;
    offset[at + 1] = chunkColumn * FChunkColumns;
    if (FPlanePlace >= 0)
        offset[FPlanePlace] = FFirstPlane;
}

std::size_t TChunkedVariable::RowsOf(std::size_t band) const
{
    return std::min(FChunkRows, FRows - band * FChunkRows);
}

void TChunkedVariable::ReadStored(std::size_t band, TStoredBand& stored) const
{
    const std::size_t chunkBytes = ChunkBytes();
    // Deflate never grows a chunk by more than a few bytes in 16 KB; a
    // larger size is damage, and would only ask for a huge buffer.
    const std::size_t largest = chunkBytes + chunkBytes / 8 + 1024;
    stored.Band = band;
    stored.Bytes.clear();
    stored.Pieces.assign(FChunksAcross, {});
    for (std::size_t c = 0; c < FChunksAcross; ++c) {
        hsize_t offset[3] = {0, 0, 0};
        ChunkOffset(band, c, offset);
        TStoredBand::TPiece& piece = stored.Pieces[c];
        const std::optional<hsize_t> storedSize = StoredSize(FDataset, offset);
        if (!storedSize)
            throw EChunkUnreadable("a chunk's size cannot be read");
        const hsize_t size = *storedSize;
        if (size > largest)
            throw EChunkUnreadable("a chunk is larger than any of its cells could make it");
        if (size == 0)
            continue; // not stored: the fill value
        piece.Offset = stored.Bytes.size();
        piece.Size = std::size_t(size);
        piece.Written = true;
        stored.Bytes.resize(piece.Offset + piece.Size);
        if (H5Dread_chunk(FDataset, H5P_DEFAULT, offset, &piece.FilterMask, stored.Bytes.data() + piece.Offset) < 0)
            throw EChunkUnreadable("a chunk cannot be read");
    }
}

const std::uint8_t* TChunkedVariable::DecodeChunk(const std::uint8_t* data, std::size_t size, std::uint32_t mask,
                                                  TScratch& scratch) const
{
    const std::size_t chunkBytes = ChunkBytes();
    // Undone last filter first; a filter the writer skipped for this chunk
    // has its bit set in the chunk's mask.
    for (std::size_t i = FFilters.size(); i-- > 0;) {
        if (mask & (1u << i))
            continue;
        if (FFilters[i] == H5Z_FILTER_DEFLATE) {
            scratch.Inflated.resize(chunkBytes);
            if (!InflateChunk(data, size, scratch.Inflated.data(), chunkBytes))
                throw EChunkUnreadable("a chunk does not inflate");
            data = scratch.Inflated.data();
            size = chunkBytes;
        } else {
            scratch.Unshuffled.resize(std::max(scratch.Unshuffled.size(), size));
            Unshuffle(data, scratch.Unshuffled.data(), size / FElementSize, FElementSize, size);
            data = scratch.Unshuffled.data();
        }
    }
    if (size != chunkBytes)
        throw EChunkUnreadable("a chunk holds the wrong number of bytes");
    // A chunk stored as it is may start anywhere among the band's bytes.
    if (reinterpret_cast<std::uintptr_t>(data) % FElementSize != 0) {
        scratch.Unshuffled.assign(data, data + size);
        data = scratch.Unshuffled.data();
    }
    return data;
}

const std::uint8_t* TChunkedVariable::ChunkRow(const std::uint8_t* decoded, std::size_t r, std::size_t columns,
                                               TScratch& scratch) const
{
    const std::size_t chunkRowBytes = FChunkColumns * FElementSize;
    if (FPlanePlace < 0)
        return decoded + r * chunkRowBytes;
    // (band, lat, lon): the band's rows lie whole, one plane after another.
    if (FPlanePlace == 0)
        return decoded + (FPlane * FChunkRows + r) * chunkRowBytes;
    // (lat, lon, band): the band's values lie one every FChunkPlanes, and
    // are gathered into a row of their own.
    scratch.Gathered.resize(columns * FElementSize);
    const std::uint8_t* from = decoded + (r * FChunkColumns * FChunkPlanes + FPlane) * FElementSize;
    const std::size_t step = FChunkPlanes * FElementSize;
    for (std::size_t c = 0; c < columns; ++c)
        std::memcpy(scratch.Gathered.data() + c * FElementSize, from + c * step, FElementSize);
    return scratch.Gathered.data();
}

void TChunkedVariable::Decode(const TStoredBand& stored, TScratch& scratch, const TPieceSink& sink) const
{
    const std::size_t rows = RowsOf(stored.Band);
    for (std::size_t c = 0; c < FChunksAcross; ++c) {
        const std::size_t column = c * FChunkColumns;
        const std::size_t columns = std::min(FChunkColumns, FColumns - column);
        const TStoredBand::TPiece& piece = stored.Pieces[c];
        if (!piece.Written) {
            for (std::size_t r = 0; r < rows; ++r)
                sink(r, column, columns, FFill.data());
            continue;
        }
        const std::uint8_t* decoded = DecodeChunk(stored.Bytes.data() + piece.Offset, piece.Size, piece.FilterMask, scratch);
        for (std::size_t r = 0; r < rows; ++r)
            sink(r, column, columns, ChunkRow(decoded, r, columns, scratch));
    }
}

} // namespace quorin
