// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorin {

class TNetCdfFile;
struct TGridVariable;

// A chunked netCDF-4 variable read from its chunks' stored bytes: the HDF5
// library only hands over each chunk as the file holds it (its direct chunk
// reads); the bytes are inflated and unshuffled here, on as many threads as
// there are processors, which the library cannot do. Only what is undone
// exactly as the library would is read this way: a 2-D dataset of the
// variable's own type in this machine's byte order, chunked, with no
// filters but shuffle and deflate, and a fill value for the chunks never
// written; or a 3-D one of a stacked variable, of which the band chosen
// (grid.Band) is taken out of the chunks that hold it. Anything else is
// left to the library (Open gives null).
class TChunkedVariable {
public:
    // Null when the variable is not stored in a way read here. `netCdfType`
    // is the variable's type (NC_FLOAT, ...) and `elementSize` its size.
    static std::unique_ptr<TChunkedVariable> Open(const TNetCdfFile& file, const TGridVariable& grid, int netCdfType,
                                                  std::size_t elementSize);
    ~TChunkedVariable();
    TChunkedVariable(const TChunkedVariable&) = delete;
    TChunkedVariable& operator=(const TChunkedVariable&) = delete;

    // A band is one row of chunks: BandRows() rows (fewer in the last).
    std::size_t BandRows() const { return FChunkRows; }
    std::size_t Bands() const { return (FRows + FChunkRows - 1) / FChunkRows; }
    std::size_t RowsOf(std::size_t band) const;
    // The bytes a band's chunks take once inflated.
    std::size_t InflatedBandBytes() const { return FChunkRows * FColumns * FChunkPlanes * FElementSize; }

    // A band's chunks as the file stores them.
    struct TStoredBand {
        struct TPiece {
            std::size_t Offset = 0; // into Bytes
            std::size_t Size = 0;
            std::uint32_t FilterMask = 0;
            bool Written = false;
        };
        std::size_t Band = 0;
        std::vector<std::uint8_t> Bytes;
        std::vector<TPiece> Pieces; // west to east
    };
    // Reads band `band`'s chunks through the library. Only on the thread
    // that opened the variable: the HDF5 library is not safe to call from
    // two threads. Raises EChunkUnreadable.
    void ReadStored(std::size_t band, TStoredBand& stored) const;

    // Memory one thread reuses from band to band.
    struct TScratch {
        std::vector<std::uint8_t> Inflated, Unshuffled, Gathered;
    };
    // Hands over the stored values of a band chunk by chunk, a piece of a
    // row at a time while the chunk is still in the cache: `row` within the
    // band, the piece's first column in the file and its count of values
    // (the fill value for a chunk never written). Safe to call from several
    // threads at once. Raises EChunkUnreadable when a chunk does not decode.
    using TPieceSink = std::function<void(std::size_t row, std::size_t column, std::size_t count, const std::uint8_t* values)>;
    void Decode(const TStoredBand& stored, TScratch& scratch, const TPieceSink& sink) const;

private:
    TChunkedVariable() = default;
    const std::uint8_t* DecodeChunk(const std::uint8_t* data, std::size_t size, std::uint32_t mask, TScratch& scratch) const;
    std::size_t ChunkBytes() const { return FChunkRows * FChunkColumns * FChunkPlanes * FElementSize; }
    // Row `r` of the stacked variable's band in a decoded chunk (any row
    // of a 2-D one), `columns` values in a row.
    const std::uint8_t* ChunkRow(const std::uint8_t* decoded, std::size_t r, std::size_t columns, TScratch& scratch) const;
    // Where a chunk starts among the dataset's dimensions.
    void ChunkOffset(std::size_t band, std::size_t chunkColumn, unsigned long long* offset) const;

    long long FFile = -1, FDataset = -1; // HDF5 identifiers
    std::size_t FRows = 0, FColumns = 0;
    std::size_t FChunkRows = 0, FChunkColumns = 0;
    std::size_t FChunksAcross = 0;
    std::size_t FElementSize = 0;
    // A stacked variable's band axis: its place among the dimensions (-1
    // for a 2-D variable), the chunks' depth along it, the first plane of
    // the chunks that hold the band and the band's plane within them.
    int FPlanePlace = -1;
    std::size_t FChunkPlanes = 1;
    std::size_t FFirstPlane = 0;
    std::size_t FPlane = 0;
    std::vector<int> FFilters;       // the pipeline as written, first filter first
    std::vector<std::uint8_t> FFill; // a chunk's row of the fill value
};

// How many chunks a chunked variable has, and how many of them the file
// does not store (never written, or lost from a damaged index): their
// cells read as the fill value.
struct TChunkCount {
    std::uint64_t Chunks = 0;
    std::uint64_t NotStored = 0;
};

// The chunks of a chunked netCDF-4 variable, counted through the HDF5
// library's index without reading them (of a stacked variable, those that
// hold its band); zeros for a variable not stored in chunks, or whose
// index cannot be asked. Only on one thread at a time.
TChunkCount CountChunks(const TNetCdfFile& file, const TGridVariable& grid);

// A chunk that cannot be read or decoded here: the library then reads the
// variable and says what is wrong.
class EChunkUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorin
