// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfCells.h"

#include "AvailableMemory.h"
#include "CellSummary.h"
#include "FileNames.h"
#include "NetCdfChunks.h"
#include "NetCdfFile.h"
#include "NetCdfGridPlacement.h"
#include "NetCdfVariableChoice.h"
#include "ProductError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <emmintrin.h>
#include <netcdf.h>

namespace quorin {

namespace {

// The typed reads of the library, one overload per stored type, so that a
// variable is always read in its own type and the library converts nothing.
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, signed char* out) { return nc_get_vara_schar(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, unsigned char* out) { return nc_get_vara_uchar(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, short* out) { return nc_get_vara_short(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, unsigned short* out) { return nc_get_vara_ushort(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, int* out) { return nc_get_vara_int(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, unsigned* out) { return nc_get_vara_uint(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, long long* out) { return nc_get_vara_longlong(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, unsigned long long* out) { return nc_get_vara_ulonglong(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, float* out) { return nc_get_vara_float(nc, v, s, c, out); }
int GetCells(int nc, int v, const std::size_t* s, const std::size_t* c, double* out) { return nc_get_vara_double(nc, v, s, c, out); }

int GetAttribute(int nc, int v, const char* n, signed char* out) { return nc_get_att_schar(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, unsigned char* out) { return nc_get_att_uchar(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, short* out) { return nc_get_att_short(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, unsigned short* out) { return nc_get_att_ushort(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, int* out) { return nc_get_att_int(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, unsigned* out) { return nc_get_att_uint(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, long long* out) { return nc_get_att_longlong(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, unsigned long long* out) { return nc_get_att_ulonglong(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, float* out) { return nc_get_att_float(nc, v, n, out); }
int GetAttribute(int nc, int v, const char* n, double* out) { return nc_get_att_double(nc, v, n, out); }

template <class T> constexpr T DefaultFill();
template <> constexpr signed char DefaultFill() { return NC_FILL_BYTE; }
template <> constexpr unsigned char DefaultFill() { return NC_FILL_UBYTE; }
template <> constexpr short DefaultFill() { return NC_FILL_SHORT; }
template <> constexpr unsigned short DefaultFill() { return NC_FILL_USHORT; }
template <> constexpr int DefaultFill() { return NC_FILL_INT; }
template <> constexpr unsigned DefaultFill() { return NC_FILL_UINT; }
template <> constexpr long long DefaultFill() { return NC_FILL_INT64; }
template <> constexpr unsigned long long DefaultFill() { return NC_FILL_UINT64; }
template <> constexpr float DefaultFill() { return NC_FILL_FLOAT; }
template <> constexpr double DefaultFill() { return NC_FILL_DOUBLE; }

// The attribute's values in the variable's own type; empty when absent, text
// or out of the type's range.
template <class T>
std::vector<T> TypedValues(const TNetCdfFile& file, int varid, const char* name)
{
    std::size_t length = 0;
    if (nc_inq_attlen(file.Id(), varid, name, &length) != NC_NOERR || length == 0)
        return {};
    std::vector<T> values(length);
    if (GetAttribute(file.Id(), varid, name, values.data()) != NC_NOERR)
        return {};
    return values;
}

// Which stored values are missing.
template <class T>
class TMissingRule {
public:
    TMissingRule(const TNetCdfFile& file, int varid)
    {
        const std::vector<T> fill = TypedValues<T>(file, varid, "_FillValue");
        FMissing.push_back(fill.empty() ? DefaultFill<T>() : fill.front());
        for (T value : TypedValues<T>(file, varid, "missing_value"))
            FMissing.push_back(value);
        const std::vector<T> range = TypedValues<T>(file, varid, "valid_range");
        const std::vector<T> low = range.size() == 2 ? std::vector<T>{range[0]} : TypedValues<T>(file, varid, "valid_min");
        const std::vector<T> high = range.size() == 2 ? std::vector<T>{range[1]} : TypedValues<T>(file, varid, "valid_max");
        if (!low.empty())
            FLow = low.front();
        if (!high.empty())
            FHigh = high.front();
    }

    bool operator()(T value) const
    {
        if constexpr (std::is_floating_point_v<T>)
            if (std::isnan(value))
                return true;
        for (T missing : FMissing)
            if (value == missing)
                return true;
        return (FLow && value < *FLow) || (FHigh && value > *FHigh);
    }

    // The rule as inclusive bounds and two values (the same one twice when
    // there is one), for a loop without branches; false when it needs more.
    bool Simple(T& low, T& high, T& first, T& second) const
    {
        if (FMissing.size() > 2)
            return false;
        low = FLow && !IsNaN(*FLow) ? *FLow : std::numeric_limits<T>::lowest();
        high = FHigh && !IsNaN(*FHigh) ? *FHigh : std::numeric_limits<T>::max();
        if constexpr (std::is_floating_point_v<T>) {
            // Infinite cells lie inside the range the attributes leave open.
            if (!FLow || IsNaN(*FLow))
                low = -std::numeric_limits<T>::infinity();
            if (!FHigh || IsNaN(*FHigh))
                high = std::numeric_limits<T>::infinity();
        }
        first = FMissing.front();
        second = FMissing.back();
        return true;
    }

private:
    static bool IsNaN(T value)
    {
        if constexpr (std::is_floating_point_v<T>)
            return std::isnan(value);
        return false;
    }
    std::vector<T> FMissing;
    std::optional<T> FLow;
    std::optional<T> FHigh;
};

struct TPacking {
    bool Packed = false;
    double Scale = 1;
    double Offset = 0;
};

TPacking PackingOf(const TNetCdfFile& file, int varid)
{
    TPacking packing;
    const std::optional<double> scale = file.Number(varid, "scale_factor");
    const std::optional<double> offset = file.Number(varid, "add_offset");
    packing.Packed = scale || offset;
    packing.Scale = scale.value_or(1.0);
    packing.Offset = offset.value_or(0.0);
    return packing;
}

constexpr float Missing = std::numeric_limits<float>::quiet_NaN();

// Where the file's rows and columns go in the model.
class TCellPlacement {
public:
    TCellPlacement(const TGridVariable& grid, const TGridPlacement& placement)
        : FRows(grid.Rows), FColumns(grid.Columns), FFlip(placement.FlipRows), FRoll(placement.RollColumns % grid.Columns)
    {
    }
    std::size_t Row(std::size_t fileRow) const { return FFlip ? FRows - 1 - fileRow : fileRow; }
    std::size_t Columns() const { return FColumns; }
    // The file's columns [Roll, end) come first, then [0, Roll).
    std::size_t Roll() const { return FRoll; }

private:
    std::size_t FRows;
    std::size_t FColumns;
    bool FFlip;
    std::size_t FRoll;
};

// Where rows and columns of the grid lie among the variable's dimensions:
// a stacked variable's band is one more start and a count of one, before
// or after them. A variable of one grid reads the first two alone.
struct TSlab {
    std::size_t Start[3] = {0, 0, 0};
    std::size_t Count[3] = {0, 0, 0};
};

TSlab SlabOf(const TGridVariable& grid, std::size_t row, std::size_t rows, std::size_t column, std::size_t columns)
{
    TSlab slab;
    const std::size_t at = grid.BandPlace == 0 ? 1 : 0;
    slab.Start[at] = row;
    slab.Count[at] = rows;
    slab.Start[at + 1] = column;
    slab.Count[at + 1] = columns;
    if (grid.BandPlace >= 0) {
        slab.Start[grid.BandPlace] = grid.Band;
        slab.Count[grid.BandPlace] = 1;
    }
    return slab;
}

[[noreturn]] void CannotRead(const TGridVariable& grid, const std::string& fileName, int status)
{
    ThrowNetCdf("Cannot read the cells of " + grid.Name + " from " + FileNamePart(fileName), status);
}

template <class T>
void ConvertRow(const T* stored, float* row, std::size_t columns, const TMissingRule<T>& missing, const TPacking& packing)
{
    if constexpr (std::is_same_v<T, float>) {
        // Unpacked floats, the common case: a loop the compiler vectorises.
        // NaN fails both comparisons and so is missing.
        float low = 0, high = 0, first = 0, second = 0;
        if (!packing.Packed && missing.Simple(low, high, first, second)) {
            const __m128 lowest = _mm_set1_ps(low), highest = _mm_set1_ps(high), a = _mm_set1_ps(first), b = _mm_set1_ps(second);
            const __m128 none = _mm_set1_ps(Missing);
            const auto convert = [&](std::size_t c) {
                const float value = stored[c];
                const bool gone = !(value >= low && value <= high) || value == first || value == second;
                row[c] = gone ? Missing : value;
            };
            std::size_t c = 0;
            for (; c < columns && reinterpret_cast<std::uintptr_t>(row + c) % 16 != 0; ++c)
                convert(c);
            // Streamed past the caches: the cells are not read again soon,
            // and a store that first reads its line would halve the speed.
            for (; c + 4 <= columns; c += 4) {
                const __m128 value = _mm_loadu_ps(stored + c);
                const __m128 inside = _mm_and_ps(_mm_cmpge_ps(value, lowest), _mm_cmple_ps(value, highest));
                const __m128 kept = _mm_andnot_ps(_mm_or_ps(_mm_cmpeq_ps(value, a), _mm_cmpeq_ps(value, b)), inside);
                _mm_stream_ps(row + c, _mm_or_ps(_mm_and_ps(kept, value), _mm_andnot_ps(kept, none)));
            }
            for (; c < columns; ++c) {
                const float value = stored[c];
                const bool gone = !(value >= low && value <= high) || value == first || value == second;
                row[c] = gone ? Missing : value;
            }
            return;
        }
    }
    for (std::size_t c = 0; c < columns; ++c) {
        const T value = stored[c];
        if (missing(value))
            row[c] = Missing;
        else if (packing.Packed)
            row[c] = static_cast<float>(static_cast<double>(value) * packing.Scale + packing.Offset);
        else
            row[c] = static_cast<float>(value);
    }
}

// Rows of the chunk height, so that each compressed chunk is inflated once,
// as many as fit in about 8 MB.
std::size_t BandRows(const TNetCdfFile& file, const TGridVariable& grid, std::size_t cellBytes)
{
    constexpr std::size_t BandBytes = std::size_t(8) << 20;
    const std::size_t rowBytes = grid.Columns * cellBytes;
    std::size_t rows = std::max<std::size_t>(1, BandBytes / rowBytes);
    int storage = 0;
    std::size_t chunks[NC_MAX_VAR_DIMS] = {};
    const std::size_t height = grid.BandPlace == 0 ? 1 : 0; // the chunks' rows among their sizes
    if (nc_inq_var_chunking(file.Id(), grid.Id, &storage, chunks) == NC_NOERR && storage == NC_CHUNKED && chunks[height] > 0 &&
        chunks[height] * rowBytes <= 2 * BandBytes)
        rows = std::max(chunks[height], rows / chunks[height] * chunks[height]);
    return std::min(rows, grid.Rows);
}

// Bands of whole chunk rows decoded from the chunks' stored bytes: this
// thread reads them through the library (which may not be called from two
// threads), a few bands ahead, while the other processors inflate, unshuffle
// and convert them into their final place; whenever enough bands wait, it
// decodes one too. False when
// the variable is not stored in a way read so, or a chunk would not decode:
// the library then reads it all again and says what is wrong.
// The chunks not stored are counted on the way, as their bands are read.
template <class T>
bool ReadFromChunks(const TNetCdfFile& file, const TGridVariable& grid, const TCellPlacement& place, float* cells,
                    const TBandDone& bandDone, TCellsRead& read)
{
    // Larger bands would cost more memory than the library's own read.
    constexpr std::size_t LargestBand = std::size_t(256) << 20;
    using TStored = TChunkedVariable::TStoredBand;
    const std::unique_ptr<TChunkedVariable> chunks = TChunkedVariable::Open(file, grid, file.VariableType(grid.Id), sizeof(T));
    if (!chunks || chunks->InflatedBandBytes() > LargestBand)
        return false;
    const TMissingRule<T> missing(file, grid.Id);
    const TPacking packing = PackingOf(file, grid.Id);
    const std::size_t columns = place.Columns(), roll = place.Roll();
    const std::size_t bands = chunks->Bands();
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), bands);
    // Stored bands waiting at most.
    const std::size_t ahead = 2 * threads;
    TCellSummary& summary = read.Summary;
    TChunkCount& count = read.Chunks;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::unique_ptr<TStored>> ready, spare;
    bool allRead = false;
    std::atomic<bool> stop{false};
    std::size_t rowsDone = 0;
    std::exception_ptr failure;
    const auto fail = [&](std::exception_ptr error) {
        const std::lock_guard<std::mutex> guard(lock);
        if (!failure)
            failure = error;
        stop = true;
        changed.notify_all();
    };
    // Decodes one stored band into its place and hands its buffer back.
    const auto decodeBand = [&](std::unique_ptr<TStored> stored, TChunkedVariable::TScratch& scratch) {
        const std::size_t first = stored->Band * chunks->BandRows(), rows = chunks->RowsOf(stored->Band);
        // A piece of file columns [column, column + count) lands at
        // column - roll, or past the end when it lies before the roll.
        chunks->Decode(*stored, scratch, [&](std::size_t r, std::size_t column, std::size_t count, const std::uint8_t* bytes) {
            const T* values = reinterpret_cast<const T*>(bytes);
            float* row = cells + place.Row(first + r) * columns;
            const std::size_t end = column + count;
            if (column < roll) {
                const std::size_t before = std::min(end, roll) - column;
                ConvertRow(values, row + (columns - roll) + column, before, missing, packing);
                values += before;
                column += before;
            }
            if (column < end)
                ConvertRow(values, row + (column - roll), end - column, missing, packing);
        });
        // Summed while the band's cells are still in the cache.
        TCellSummary part;
        for (std::size_t r = 0; r < rows; ++r)
            SummarizeCells(cells + place.Row(first + r) * columns, columns, part);
        const std::lock_guard<std::mutex> guard(lock);
        spare.push_back(std::move(stored));
        MergeSummary(summary, part);
        rowsDone += rows;
        bandDone(rowsDone, grid.Rows);
    };
    // The oldest waiting band, or null; under the lock.
    const auto take = [&]() -> std::unique_ptr<TStored> {
        if (ready.empty())
            return nullptr;
        std::unique_ptr<TStored> stored = std::move(ready.front());
        ready.erase(ready.begin());
        changed.notify_all();
        return stored;
    };
    const auto decode = [&] {
        try {
            TChunkedVariable::TScratch scratch;
            for (;;) {
                std::unique_ptr<TStored> stored;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return stop || !ready.empty() || allRead; });
                    if (stop || ready.empty())
                        return;
                    stored = take();
                }
                decodeBand(std::move(stored), scratch);
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    std::vector<std::thread> decoders;
    for (std::size_t t = 1; t < threads; ++t)
        decoders.emplace_back(decode);
    try {
        TChunkedVariable::TScratch scratch;
        for (std::size_t b = 0; b < bands; ++b) {
            std::unique_ptr<TStored> stored;
            // With enough bands waiting, this thread decodes one itself
            // rather than wait for the others.
            for (;;) {
                std::unique_ptr<TStored> waiting;
                {
                    const std::lock_guard<std::mutex> guard(lock);
                    if (stop || ready.size() < ahead) {
                        if (!spare.empty()) {
                            stored = std::move(spare.back());
                            spare.pop_back();
                        }
                        break;
                    }
                    waiting = take();
                }
                decodeBand(std::move(waiting), scratch);
            }
            if (stop)
                break;
            if (!stored)
                stored = std::make_unique<TStored>();
            chunks->ReadStored(b, *stored);
            count.Chunks += stored->Pieces.size();
            for (const TStored::TPiece& piece : stored->Pieces)
                count.NotStored += piece.Written ? 0 : 1;
            const std::lock_guard<std::mutex> guard(lock);
            ready.push_back(std::move(stored));
            changed.notify_all();
        }
    } catch (...) {
        fail(std::current_exception());
    }
    {
        const std::lock_guard<std::mutex> guard(lock);
        allRead = true;
        changed.notify_all();
    }
    decode();
    for (std::thread& decoder : decoders)
        decoder.join();
    if (failure) {
        read = {};
        try {
            std::rethrow_exception(failure);
        } catch (const EChunkUnreadable&) {
            return false;
        }
    }
    return true;
}

// Any stored type through a band buffer: unpacked (or converted) cell by
// cell into its final place; from the chunks themselves when they can be.
template <class T>
void ReadThroughBuffer(const TNetCdfFile& file, const TGridVariable& grid, const TCellPlacement& place, float* cells,
                       const std::string& fileName, const TBandDone& bandDone, TCellsRead& read)
{
    if (ReadFromChunks<T>(file, grid, place, cells, bandDone, read))
        return;
    const TMissingRule<T> missing(file, grid.Id);
    const TPacking packing = PackingOf(file, grid.Id);
    const std::size_t columns = place.Columns(), roll = place.Roll();
    const std::size_t bandRows = BandRows(file, grid, sizeof(T));
    std::vector<T> band(bandRows * columns);
    for (std::size_t first = 0; first < grid.Rows; first += bandRows) {
        const std::size_t rows = std::min(bandRows, grid.Rows - first);
        const TSlab slab = SlabOf(grid, first, rows, 0, columns);
        if (const int status = GetCells(file.Id(), grid.Id, slab.Start, slab.Count, band.data()); status != NC_NOERR)
            CannotRead(grid, fileName, status);
        for (std::size_t r = 0; r < rows; ++r) {
            const T* stored = band.data() + r * columns;
            float* row = cells + place.Row(first + r) * columns;
            ConvertRow(stored + roll, row, columns - roll, missing, packing);
            ConvertRow(stored, row + (columns - roll), roll, missing, packing);
        }
        bandDone(first + rows, grid.Rows);
    }
}

// Unpacked floats need no conversion: the library writes each band straight
// into the result, where it is masked and rolled; the rows are flipped once
// all are in.
void ReadFloatsInPlace(const TNetCdfFile& file, const TGridVariable& grid, const TCellPlacement& place, float* cells,
                       const std::string& fileName, const TBandDone& bandDone)
{
    const TMissingRule<float> missing(file, grid.Id);
    const std::size_t columns = place.Columns();
    const std::size_t bandRows = BandRows(file, grid, sizeof(float));
    for (std::size_t first = 0; first < grid.Rows; first += bandRows) {
        const std::size_t rows = std::min(bandRows, grid.Rows - first);
        const TSlab slab = SlabOf(grid, first, rows, 0, columns);
        float* band = cells + first * columns;
        if (const int status = nc_get_vara_float(file.Id(), grid.Id, slab.Start, slab.Count, band); status != NC_NOERR)
            CannotRead(grid, fileName, status);
        for (std::size_t r = 0; r < rows; ++r) {
            float* row = band + r * columns;
            for (std::size_t c = 0; c < columns; ++c)
                if (missing(row[c]))
                    row[c] = Missing;
            std::rotate(row, row + place.Roll(), row + columns);
        }
        bandDone(first + rows, grid.Rows);
    }
    for (std::size_t r = 0; r < grid.Rows; ++r)
        if (const std::size_t target = place.Row(r); target > r)
            std::swap_ranges(cells + r * columns, cells + (r + 1) * columns, cells + target * columns);
}

void ReadAnyType(const TNetCdfFile& file, const TGridVariable& grid, const TCellPlacement& place, float* cells,
                 const std::string& fileName, const TBandDone& bandDone, TCellsRead& read)
{
    switch (file.VariableType(grid.Id)) {
    case NC_BYTE: return ReadThroughBuffer<signed char>(file, grid, place, cells, fileName, bandDone, read);
    case NC_UBYTE: return ReadThroughBuffer<unsigned char>(file, grid, place, cells, fileName, bandDone, read);
    case NC_SHORT: return ReadThroughBuffer<short>(file, grid, place, cells, fileName, bandDone, read);
    case NC_USHORT: return ReadThroughBuffer<unsigned short>(file, grid, place, cells, fileName, bandDone, read);
    case NC_INT: return ReadThroughBuffer<int>(file, grid, place, cells, fileName, bandDone, read);
    case NC_UINT: return ReadThroughBuffer<unsigned>(file, grid, place, cells, fileName, bandDone, read);
    case NC_INT64: return ReadThroughBuffer<long long>(file, grid, place, cells, fileName, bandDone, read);
    case NC_UINT64: return ReadThroughBuffer<unsigned long long>(file, grid, place, cells, fileName, bandDone, read);
    case NC_DOUBLE: return ReadThroughBuffer<double>(file, grid, place, cells, fileName, bandDone, read);
    case NC_FLOAT:
        if (PackingOf(file, grid.Id).Packed)
            return ReadThroughBuffer<float>(file, grid, place, cells, fileName, bandDone, read);
        if (ReadFromChunks<float>(file, grid, place, cells, bandDone, read))
            return;
        return ReadFloatsInPlace(file, grid, place, cells, fileName, bandDone);
    default:
        CannotRead(grid, fileName, NC_EBADTYPE);
    }
}

template <class T>
float ReadOneCell(const TNetCdfFile& file, const TGridVariable& grid, std::size_t fileRow, std::size_t fileColumn,
                  const std::string& fileName)
{
    const TSlab slab = SlabOf(grid, fileRow, 1, fileColumn, 1);
    T stored{};
    if (const int status = GetCells(file.Id(), grid.Id, slab.Start, slab.Count, &stored); status != NC_NOERR)
        CannotRead(grid, fileName, status);
    float value = Missing;
    ConvertRow(&stored, &value, 1, TMissingRule<T>(file, grid.Id), PackingOf(file, grid.Id));
    return value;
}

float ReadAnyCell(const TNetCdfFile& file, const TGridVariable& grid, std::size_t fileRow, std::size_t fileColumn,
                  const std::string& fileName)
{
    switch (file.VariableType(grid.Id)) {
    case NC_BYTE: return ReadOneCell<signed char>(file, grid, fileRow, fileColumn, fileName);
    case NC_UBYTE: return ReadOneCell<unsigned char>(file, grid, fileRow, fileColumn, fileName);
    case NC_SHORT: return ReadOneCell<short>(file, grid, fileRow, fileColumn, fileName);
    case NC_USHORT: return ReadOneCell<unsigned short>(file, grid, fileRow, fileColumn, fileName);
    case NC_INT: return ReadOneCell<int>(file, grid, fileRow, fileColumn, fileName);
    case NC_UINT: return ReadOneCell<unsigned>(file, grid, fileRow, fileColumn, fileName);
    case NC_INT64: return ReadOneCell<long long>(file, grid, fileRow, fileColumn, fileName);
    case NC_UINT64: return ReadOneCell<unsigned long long>(file, grid, fileRow, fileColumn, fileName);
    case NC_FLOAT: return ReadOneCell<float>(file, grid, fileRow, fileColumn, fileName);
    case NC_DOUBLE: return ReadOneCell<double>(file, grid, fileRow, fileColumn, fileName);
    default: CannotRead(grid, fileName, NC_EBADTYPE);
    }
}

} // namespace

void CheckCellMemory(const TGridVariable& grid, const std::string& fileName)
{
    // Rows and columns each fit an int (ChooseVariable checks): no overflow.
    const std::uint64_t bytes = std::uint64_t(grid.Rows) * grid.Columns * sizeof(float);
    const std::uint64_t available = AvailableMemoryBytes();
    if (available == 0 || bytes <= available / 2)
        return;
    ThrowWithReason(EProductFile("The variable " + grid.Name + " of " + FileNamePart(fileName) + " is too large to show: " +
                                 std::to_string(grid.Columns) + " x " + std::to_string(grid.Rows) + " cells."),
                    "Its cells need " + ByteSizeText(bytes) + ", more than half of the " + ByteSizeText(available) +
                        " of memory available.");
}

TCellsRead ReadCells(const TNetCdfFile& file, const TGridVariable& grid, const TGridPlacement& placement, float* cells,
                     const std::string& fileName, const TBandDone& bandDone)
{
    // Every compressed chunk is read once (bands follow the chunk rows), so
    // a chunk cache would only add tens of megabytes to the peak. Classic
    // files have no cache and refuse the call.
    nc_set_var_chunk_cache(file.Id(), grid.Id, 0, 0, 1.0f);
    TCellsRead read;
    ReadAnyType(file, grid, TCellPlacement(grid, placement), cells, fileName, bandDone, read);
    // The library read the cells and says nothing of chunks it did not
    // find: its index is asked apart.
    if (read.Chunks.Chunks == 0)
        read.Chunks = CountChunks(file, grid);
    return read;
}

float ReadCell(const TNetCdfFile& file, const TGridVariable& grid, const TGridPlacement& placement, std::size_t row,
               std::size_t column, const std::string& fileName)
{
    const TCellPlacement place(grid, placement);
    // The model's column c is the file's column Roll + c, around the circle.
    return ReadAnyCell(file, grid, place.Row(row), (column + place.Roll()) % grid.Columns, fileName);
}

} // namespace quorin
