// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfExport.h"

#include "AtomicFile.h"
#include "CoverageText.h"
#include "LoadFeedback.h"
#include "ProductError.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

namespace {

// Rows and columns of a chunk; rows are written a chunk's height at a time.
constexpr std::size_t ChunkSide = 256;
constexpr int DeflateLevel = 4;

// A netCDF file made in memory and written through the atomic file once
// complete. The library is never let write a file of its own: a write
// that fails on a full disk leaves the HDF5 library holding a file it can
// neither flush nor close, and it crashes on it when the program exits.
class TNetCdfOutput {
public:
    // If creation fails, Check throws from the constructor, so the destructor does not run and
    // there is no open id to close.
    explicit TNetCdfOutput(TAtomicFile& file) : FFile(file)
    {
        Check(nc_create_mem(file.Target().c_str(), NC_NETCDF4, InitialSize, &FId));
    }
    ~TNetCdfOutput()
    {
        // The id is still open here only when Close was not reached, as after an error or a
        // cancel. The image is then closed and freed without being written, and a failed close is
        // ignored because a destructor must not throw.
        if (FId >= 0) {
            NC_memio memory{};
            if (nc_close_memio(FId, &memory) == NC_NOERR)
                std::free(memory.memory);
        }
    }
    // A copy would hold the same id and close it a second time.
    TNetCdfOutput(const TNetCdfOutput&) = delete;
    TNetCdfOutput& operator=(const TNetCdfOutput&) = delete;

    int Id() const { return FId; }
    void Check(int status) const
    {
        if (status != NC_NOERR)
            ThrowWithReason(EFileNotWritten("Cannot write " + FFile.Target()), nc_strerror(status));
    }
    // The finished file's bytes into the atomic file.
    void Close()
    {
        NC_memio memory{};
        // The id is given up before the close is checked, so that if Check throws, the destructor
        // does not close the same id again.
        const int id = std::exchange(FId, -1);
        Check(nc_close_memio(id, &memory));
        // The library hands the buffer over to its caller, and this owner frees it even when Write
        // throws.
        const std::unique_ptr<void, void (*)(void*)> owned(memory.memory, std::free);
        FFile.Write(memory.memory, memory.size);
    }
    void Text(int variable, const char* name, const std::string& value) const
    {
        // The length goes in explicitly, so the terminating null is not stored.
        Check(nc_put_att_text(FId, variable, name, value.size(), value.c_str()));
    }

private:
    // A starting size of 1 MiB, not a limit on the file.
    static constexpr std::size_t InitialSize = 1 << 20;

    TAtomicFile& FFile;
    int FId = -1;
};

// A coordinate variable and its dimension, of one name.
struct TCoordinate {
    int Dimension = -1, Variable = -1;
};

TCoordinate DefineCoordinate(const TNetCdfOutput& out, const char* name, std::size_t length, const char* standardName,
                             const char* units, const char* axis)
{
    TCoordinate c;
    out.Check(nc_def_dim(out.Id(), name, length, &c.Dimension));
    out.Check(nc_def_var(out.Id(), name, NC_DOUBLE, 1, &c.Dimension, &c.Variable));
    const int variable = c.Variable;
    out.Text(variable, "standard_name", standardName);
    out.Text(variable, "long_name", standardName);
    out.Text(variable, "units", units);
    out.Text(variable, "axis", axis);
    return c;
}

// The ids Define hands on to WriteCoordinates and WriteValues; -1 until defined.
struct TVariables {
    int Lat = -1, Lon = -1, Values = -1;
};

// Lays out the whole structure before any data: dimensions, variables, storage settings and
// attributes. Storage settings have to be in place before the definitions end.
TVariables Define(const TNetCdfOutput& out, const TProductModel& model, const TExportCells& cells,
                  const std::string& productPath)
{
    TVariables v;
    const TCoordinate lat = DefineCoordinate(out, "lat", std::size_t(cells.Rows), "latitude", "degrees_north", "Y");
    const TCoordinate lon = DefineCoordinate(out, "lon", cells.Columns.size(), "longitude", "degrees_east", "X");
    v.Lat = lat.Variable;
    v.Lon = lon.Variable;
    // Latitude comes first, so longitude varies fastest, which is the row after row order in which
    // WriteValues fills its strip.
    const int dimensions[2] = {lat.Dimension, lon.Dimension};
    const std::string name = model.Variable.empty() ? std::string("values") : model.Variable;
    out.Check(nc_def_var(out.Id(), name.c_str(), NC_FLOAT, 2, dimensions, &v.Values));
    // A chunk may not be longer than its fixed dimension: a grid of 100 rows and 1000 columns gets
    // chunks of 100 x 256.
    const std::size_t chunks[2] = {std::min<std::size_t>(ChunkSide, std::size_t(cells.Rows)),
                                   std::min<std::size_t>(ChunkSide, cells.Columns.size())};
    out.Check(nc_def_var_chunking(out.Id(), v.Values, NC_CHUNKED, chunks));
    // The first 1 turns the shuffle filter on, the second deflate.
    out.Check(nc_def_var_deflate(out.Id(), v.Values, 1, 1, DeflateLevel));
    const float fill = std::numeric_limits<float>::quiet_NaN();
    // The 0 keeps filling on, so NaN is recorded as the fill value, the same mark missing cells
    // carry in the data.
    out.Check(nc_def_var_fill(out.Id(), v.Values, 0, &fill));
    if (!model.LongName.empty())
        out.Text(v.Values, "long_name", model.LongName);
    if (!model.Units.empty())
        out.Text(v.Values, "units", model.Units);
    out.Text(NC_GLOBAL, "Conventions", "CF-1.8");
    // The name alone: the folders are of the machine it was made on, which
    // the file should not carry wherever it is sent.
    out.Text(NC_GLOBAL, "source", ProductName(model, productPath));
    // Either end of the coverage may be unknown, and its attribute is then left out rather than
    // written empty.
    if (const std::optional<TCoverageText> time = CoverageText(model, productPath)) {
        if (!time->Start.empty())
            out.Text(NC_GLOBAL, "time_coverage_start", time->Start);
        if (!time->End.empty())
            out.Text(NC_GLOBAL, "time_coverage_end", time->End);
    }
    out.Check(nc_enddef(out.Id()));
    return v;
}

// Half a cell is added to reach the centres. With North 10 and a height of 0.5, the first rows lie
// at 9.75 and 9.25; with West 170 and a width of 1, column 10 lies at 180.5 and is not wrapped.
void WriteCoordinates(const TNetCdfOutput& out, const TExportCells& cells, const TVariables& v)
{
    std::vector<double> lat(std::size_t(cells.Rows));
    for (std::size_t r = 0; r < lat.size(); ++r)
        lat[r] = cells.North - (double(r) + 0.5) * cells.CellHeight;
    std::vector<double> lon(cells.Columns.size());
    for (std::size_t c = 0; c < lon.size(); ++c)
        lon[c] = cells.West + (double(c) + 0.5) * cells.CellWidth;
    out.Check(nc_put_var_double(out.Id(), v.Lat, lat.data()));
    out.Check(nc_put_var_double(out.Id(), v.Lon, lon.data()));
}

// Strips begin on chunk boundaries, so each chunk is filled by a single write. For 600 rows the
// strips start at 0, 256 and 512, and the last holds 88 rows.
void WriteValues(const TNetCdfOutput& out, const TProductModel& model, const TExportCells& cells, const TVariables& v,
                 TLoadFeedback* feedback)
{
    const std::size_t width = cells.Columns.size();
    std::vector<float> strip(width * ChunkSide);
    for (std::size_t top = 0; top < std::size_t(cells.Rows); top += ChunkSide) {
        // Cancelling throws before the next strip is computed; the atomic file has received
        // nothing by then, since only Close writes to it.
        if (feedback) {
            if (feedback->Cancelled())
                throw ELoadCancelled();
            feedback->Progress(double(top) / cells.Rows);
        }
        const std::size_t rows = std::min(ChunkSide, std::size_t(cells.Rows) - top);
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < width; ++c)
                strip[r * width + c] =
                    ExportedValue(model, cells, cells.FirstRow + std::int32_t(top + r), cells.Columns[c]);
        // Rows in the file count from 0 at the top of the cells, while ExportedValue takes the
        // product's own row and column, hence FirstRow and Columns above.
        const std::size_t start[2] = {top, 0}, count[2] = {rows, width};
        out.Check(nc_put_vara_float(out.Id(), v.Values, start, count, strip.data()));
    }
}

} // namespace

// The order matters: Define ends the definitions and yields the ids the two writers need, and
// Close must come last because it takes the finished image. Progress reaches 1 only after that.
void WriteNetCdf(const TProductModel& model, const TExportCells& cells, TAtomicFile& file, TLoadFeedback* feedback,
                 const std::string& productPath)
{
    TNetCdfOutput out(file);
    const TVariables variables = Define(out, model, cells, productPath);
    WriteCoordinates(out, cells, variables);
    WriteValues(out, model, cells, variables, feedback);
    out.Close();
    if (feedback)
        feedback->Progress(1.0);
}

} // namespace quorin
