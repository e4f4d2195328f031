// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompositeFile.h"

#include "AtomicFile.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorin {

namespace {

// The fill value of the archive's float products, which readers know.
constexpr float FillValue = -32767.0f;
constexpr int DeflateLevel = 4;
// Chunks of whole rows of about this many bytes: a row band compresses
// well, and a reader of a few rows reads little more than it needs.
constexpr std::size_t ChunkBytes = 1u << 20;

// The file is built in memory and written out whole through the one
// way Quorin writes files: a write to disk that fails inside the library
// (a full disk, a file size limit) leaves the library in a state that
// crashes the program as it ends, whereas a failed write of our own keeps
// the system's reason. The cost is the compressed file held once in memory.
constexpr std::size_t InitialBytes = 1u << 20;

// The library hands over a block from malloc, so it must go back through free, not delete.
struct TFreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

// A netCDF file open in memory, aborted however the building ends early.
class TOpenNetCdf {
public:
    // The target serves as the name of the file in memory and in error messages; nothing is
    // written to disk under it here.
    explicit TOpenNetCdf(const std::string& target) : FTarget(target)
    {
        Check(nc_create_mem(target.c_str(), NC_NETCDF4, InitialBytes, &FId));
        FOpen = true;
    }
    // Close clears FOpen, so this aborts only a file whose building was left by an exception.
    ~TOpenNetCdf()
    {
        if (FOpen)
            nc_abort(FId);
    }
    TOpenNetCdf(const TOpenNetCdf&) = delete;
    TOpenNetCdf& operator=(const TOpenNetCdf&) = delete;

    int Id() const { return FId; }
    // netCDF calls report failure only through their status, so each one is passed through here;
    // an unchecked call would let the building go on with a broken file.
    void Check(int status) const
    {
        if (status != NC_NOERR)
            ThrowWithReason(EFileNotWritten("Cannot write " + FTarget), nc_strerror(status));
    }
    // Closes the file: its bytes, which the caller now owns.
    std::unique_ptr<void, TFreeMemory> Close(std::size_t& size)
    {
        // Cleared before the close: if that fails and Check throws, the destructor does not call
        // nc_abort on an id already given to nc_close_memio.
        FOpen = false;
        NC_memio memio{};
        Check(nc_close_memio(FId, &memio));
        size = memio.size;
        return std::unique_ptr<void, TFreeMemory>(memio.memory);
    }
    void Text(int varid, const char* name, const std::string& text) const
    {
        // The length is passed separately, so the attribute holds no terminating zero. NC_GLOBAL
        // as varid makes it an attribute of the file.
        Check(nc_put_att_text(FId, varid, name, text.size(), text.c_str()));
    }
    void Float(int varid, const char* name, float value) const
    {
        Check(nc_put_att_float(FId, varid, name, NC_FLOAT, 1, &value));
    }
    void Double(int varid, const char* name, double value) const
    {
        Check(nc_put_att_double(FId, varid, name, NC_DOUBLE, 1, &value));
    }

private:
    std::string FTarget;
    int FId = -1;
    bool FOpen = false;
};

// Defines a coordinate variable: one dimension, and the same name as that dimension, which is how
// CF readers find the axis. Its values are put in after the definitions end.
int DefineAxis(const TOpenNetCdf& nc, const char* name, int dimension, const char* units, const char* longName,
               const char* standardName, const char* axis)
{
    int varid = -1;
    nc.Check(nc_def_var(nc.Id(), name, NC_DOUBLE, 1, &dimension, &varid));
    nc.Text(varid, "units", units);
    nc.Text(varid, "long_name", longName);
    nc.Text(varid, "standard_name", standardName);
    nc.Text(varid, "axis", axis);
    return varid;
}

// Each chunk spans the full width, so a band of chunkRows rows is exactly one chunk. Chunking and
// compression have to be set before any data is written to the variable.
int DefineGrid(const TOpenNetCdf& nc, const char* name, nc_type type, const int dimensions[2], std::size_t chunkRows,
               std::size_t columns)
{
    int varid = -1;
    nc.Check(nc_def_var(nc.Id(), name, type, 2, dimensions, &varid));
    const std::size_t chunks[2] = {chunkRows, columns};
    nc.Check(nc_def_var_chunking(nc.Id(), varid, NC_CHUNKED, chunks));
    // The first 1 turns on the shuffle filter, the second deflate. Shuffling puts bytes of equal
    // rank side by side, which helps similar neighbouring numbers compress.
    nc.Check(nc_def_var_deflate(nc.Id(), varid, 1, 1, DeflateLevel));
    return varid;
}

// Every scale other than Linear is written as "log".
const char* ScaleWord(TValueScale scale)
{
    return scale == TValueScale::Linear ? "linear" : "log";
}

// CF's word for the reduction over time, where it has one.
const char* CellMethod(TCompositeMethod method)
{
    switch (method) {
    case TCompositeMethod::Mean: return "time: mean";
    case TCompositeMethod::Min: return "time: minimum";
    case TCompositeMethod::Max: return "time: maximum";
    default: return nullptr;
    }
}

// The fill value has to be set before data is written, and its type has to match the variable's,
// hence Float for an NC_FLOAT grid.
void DescribeValues(const TOpenNetCdf& nc, int varid, const TCompositeAccumulator& composite,
                    const TCompositeDescription& d)
{
    nc.Float(varid, "_FillValue", FillValue);
    std::string method = CompositeMethodName(composite.Method());
    // Hyphens become spaces for the readable long name; composite_method in DescribeFile keeps the
    // name unchanged.
    std::replace(method.begin(), method.end(), '-', ' ');
    nc.Text(varid, "long_name", (d.LongName.empty() ? d.Variable : d.LongName) + ", " + method + " of " +
                                    std::to_string(composite.Products()) + " products");
    nc.Text(varid, "units", d.Units);
    nc.Text(varid, "coordinates", "lat lon");
    if (const char* cellMethod = CellMethod(composite.Method()))
        nc.Text(varid, "cell_methods", cellMethod);
    nc.Text(varid, "display_scale", ScaleWord(d.Scale));
    nc.Float(varid, "display_min", d.DisplayMin);
    nc.Float(varid, "display_max", d.DisplayMax);
}

void DescribeCounts(const TOpenNetCdf& nc, int varid, const TCompositeAccumulator& composite)
{
    // The geometric mean counts only values above zero, so its label says so.
    nc.Text(varid, "long_name", composite.Method() == TCompositeMethod::GeometricMean
                                    ? "number of products with a valid value above zero"
                                    : "number of products with a valid value");
    nc.Text(varid, "units", "1");
    nc.Text(varid, "coordinates", "lat lon");
    nc.Text(varid, "display_scale", "linear");
    nc.Float(varid, "display_min", 0);
    // At least 1, so that the display range from 0 is not empty for a composite of no products.
    nc.Float(varid, "display_max", float(std::max<std::uint32_t>(1, composite.Products())));
}

void DescribeFile(const TOpenNetCdf& nc, const TCompositeAccumulator& composite, const TCompositeDescription& d)
{
    const TCompositeWindow& w = composite.Window();
    nc.Text(NC_GLOBAL, "Conventions", "CF-1.8");
    nc.Text(NC_GLOBAL, "title", d.Variable + " " + CompositeMethodName(composite.Method()) + " composite");
    nc.Text(NC_GLOBAL, "history", d.History);
    nc.Text(NC_GLOBAL, "composite_method", CompositeMethodName(composite.Method()));
    // The temporary vector gives the call an address to read from, and lives until the whole
    // statement ends.
    nc.Check(nc_put_att_uint(nc.Id(), NC_GLOBAL, "composite_products", NC_UINT, 1,
                             std::vector<unsigned>{composite.Products()}.data()));
    if (!d.TimeStart.empty())
        nc.Text(NC_GLOBAL, "time_coverage_start", d.TimeStart);
    if (!d.TimeEnd.empty())
        nc.Text(NC_GLOBAL, "time_coverage_end", d.TimeEnd);
    // The outer edges, half the grid's step beyond the first and last
    // centres: a reader takes them for the grid's extent when the
    // coordinates hold a single centre.
    const auto edges = [](const std::vector<double>& centres, double step, double& low, double& high) {
        // Centres 10.5 to 12.5 with a step of 1 give 10 and 13. Taking min and max of the two ends
        // allows for latitudes stored north to south. The list must not be empty, and the step
        // counts as a positive size.
        low = std::min(centres.front(), centres.back()) - step / 2;
        high = std::max(centres.front(), centres.back()) + step / 2;
    };
    double south = 0, north = 0, west = 0, east = 0;
    edges(w.Latitudes, w.LatitudeStep, south, north);
    edges(w.Longitudes, w.LongitudeStep, west, east);
    nc.Double(NC_GLOBAL, "geospatial_lat_min", south);
    nc.Double(NC_GLOBAL, "geospatial_lat_max", north);
    nc.Double(NC_GLOBAL, "geospatial_lon_min", west);
    nc.Double(NC_GLOBAL, "geospatial_lon_max", east);
}

// Copies the composite into the file one band of chunkRows rows at a time, reusing two buffers. A
// negative `values` means the file has no value grid, and only the counts are written.
void WriteRows(const TOpenNetCdf& nc, int values, int counts, const TCompositeAccumulator& composite,
               std::size_t chunkRows, TLoadFeedback& feedback)
{
    const TCompositeWindow& w = composite.Window();
    const std::size_t columns = w.Columns.size();
    std::vector<float> band(chunkRows * columns);
    std::vector<std::uint16_t> bandCounts(chunkRows * columns);
    for (std::size_t first = 0; first < std::size_t(w.Rows); first += chunkRows) {
        // Checked once per band. The exception unwinds through TOpenNetCdf, which aborts the file
        // in memory; nothing has reached the disk by then.
        if (feedback.Cancelled())
            throw ELoadCancelled();
        // The last band may be shorter: 1000 rows in chunks of 300 start at 0, 300, 600 and 900,
        // the last with 100 rows.
        const std::size_t rows = std::min(chunkRows, std::size_t(w.Rows) - first);
        for (std::size_t r = 0; r < rows; ++r)
            composite.ResultRow(std::int32_t(first + r), band.data() + r * columns, bandCounts.data() + r * columns);
        // NaN becomes the declared _FillValue, which readers take for no data. After a short last
        // band the buffer's tail holds old rows, but `count` keeps them out of the file.
        for (float& v : band)
            if (std::isnan(v))
                v = FillValue;
        // `first` is a multiple of chunkRows, so each write covers whole chunks and none has to be
        // unpacked and compressed again.
        const std::size_t start[2] = {first, 0}, count[2] = {rows, columns};
        if (values >= 0)
            nc.Check(nc_put_vara_float(nc.Id(), values, start, count, band.data()));
        nc.Check(nc_put_vara_ushort(nc.Id(), counts, start, count, bandCounts.data()));
        feedback.Progress(double(first + rows) / double(w.Rows));
    }
}

} // namespace

// Builds the file in memory in a fixed order: dimensions, variables with their attributes, the end
// of definitions, coordinates, then rows. Only the finished bytes go to disk, so an error or a
// cancelled load before that leaves the target path untouched.
void WriteCompositeFile(const std::string& path, const TCompositeAccumulator& composite,
                        const TCompositeDescription& description, TLoadFeedback& feedback)
{
    const TCompositeWindow& w = composite.Window();
    const std::size_t columns = w.Columns.size();
    // 8640 columns take 34560 bytes a row, so 1048576 bytes hold 30 rows. Very wide rows still get
    // 1, and a small window caps the chunk at its own height. The window needs at least one
    // column, or this divides by zero.
    const std::size_t chunkRows =
        std::clamp<std::size_t>(ChunkBytes / (columns * sizeof(float)), 1, std::size_t(std::max(1, w.Rows)));
    std::unique_ptr<void, TFreeMemory> bytes;
    std::size_t size = 0;
    {
        TOpenNetCdf nc(path);
        int dimensions[2] = {-1, -1};
        nc.Check(nc_def_dim(nc.Id(), "lat", std::size_t(w.Rows), &dimensions[0]));
        nc.Check(nc_def_dim(nc.Id(), "lon", columns, &dimensions[1]));
        const bool countOnly = composite.Method() == TCompositeMethod::Count;
        // Stays -1 for a count composite, which tells WriteRows to skip the values.
        int values = -1;
        if (!countOnly) {
            values = DefineGrid(nc, description.Variable.c_str(), NC_FLOAT, dimensions, chunkRows, columns);
            DescribeValues(nc, values, composite, description);
        }
        // NC_USHORT matches the 16-bit counts that ResultRow fills in.
        const int counts = DefineGrid(nc, "count", NC_USHORT, dimensions, chunkRows, columns);
        DescribeCounts(nc, counts, composite);
        const int lat = DefineAxis(nc, "lat", dimensions[0], "degrees_north", "latitude", "latitude", "Y");
        const int lon = DefineAxis(nc, "lon", dimensions[1], "degrees_east", "longitude", "longitude", "X");
        DescribeFile(nc, composite, description);
        nc.Check(nc_enddef(nc.Id()));
        nc.Check(nc_put_var_double(nc.Id(), lat, w.Latitudes.data()));
        nc.Check(nc_put_var_double(nc.Id(), lon, w.Longitudes.data()));
        WriteRows(nc, values, counts, composite, chunkRows, feedback);
        // The bytes are moved to an owner outside this block, so they outlive the netCDF file
        // object.
        bytes = nc.Close(size);
    }
    TAtomicFile file(path);
    file.Write(bytes.get(), size);
    // Reached only when Write did not throw, so a failed write is never committed.
    file.Commit();
}

} // namespace quorin
