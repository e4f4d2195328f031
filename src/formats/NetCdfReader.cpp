#include "NetCdfReader.h"

#include "ArchiveGrids.h"
#include "FileNames.h"
#include "NetCdfCells.h"
#include "NetCdfClassicLayout.h"
#include "NetCdfDisplayRange.h"
#include "NetCdfFile.h"
#include "NetCdfGridPlacement.h"
#include "NetCdfVariableChoice.h"
#include "ProductError.h"

#include <cstring>
#include <mutex>

#include <netcdf.h>

namespace quorin {

namespace {

// The library keeps global state and is not safe to call from two threads
// at once: one read at a time.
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
// damaged count makes it fail an allocation and crash.
void CheckClassicLayout(const TByteSource& bytes, const std::string& name)
{
    if (!IsClassic(bytes))
        return;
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

void Describe(const TNetCdfFile& file, const TGridVariable& grid, TProductModel& model)
{
    model.Format = file.FormatName();
    model.Rows = std::int32_t(grid.Rows);
    model.Columns = std::int32_t(grid.Columns);
    model.ProductGrid = ArchiveGridNumber(grid.Rows, grid.Columns);
    model.Variable = grid.Name;
    model.LongName = file.Text(grid.Id, "long_name");
    model.Units = file.Text(grid.Id, "units");
    model.TimeStart = file.Text(NC_GLOBAL, "time_coverage_start");
    model.TimeEnd = file.Text(NC_GLOBAL, "time_coverage_end");
}

TReadResult ReadOpened(const TNetCdfFile& file, const std::string& name, const TReadOptions& options)
{
    const TGridVariable grid = ChooseVariable(file, options.Variable, name);
    const TGridPlacement placement = PlaceGrid(file, grid);
    auto model = std::make_shared<TProductModel>();
    model->FileName = name;
    model->Extent = placement.Extent;
    Describe(file, grid, *model);

    std::shared_ptr<float[]> cells = ReadCells(file, grid, placement, name);
    const TDisplayRange display = ChooseDisplayRange(file, grid, cells.get(), model->CellCount());
    model->Scale = display.Scale;
    model->DisplayMin = display.Min;
    model->DisplayMax = display.Max;
    model->CellType = TCellType::Float32;
    model->Cells = reinterpret_cast<const std::uint8_t*>(cells.get());
    model->CellOwner = std::move(cells);

    TReadResult result;
    result.Model = std::move(model);
    return result;
}

} // namespace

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
    return size >= 4 && head[0] == 'C' && head[1] == 'D' && head[2] == 'F' && (head[3] == 1 || head[3] == 2 || head[3] == 5);
}

TReadResult TNetCdfReader::Read(const std::string& path, const TReadOptions& options) const
{
    const std::lock_guard<std::mutex> lock(LibraryLock());
    CheckClassicLayout(TFileBytes(path), path);
    const TNetCdfFile file = TNetCdfFile::Open(path);
    return ReadOpened(file, path, options);
}

TReadResult ReadNetCdfMemory(const void* data, std::size_t size, const std::string& name, const TReadOptions& options)
{
    const std::lock_guard<std::mutex> lock(LibraryLock());
    CheckClassicLayout(TMemoryBytes(data, size), name);
    const TNetCdfFile file = TNetCdfFile::OpenMemory(data, size, name);
    return ReadOpened(file, name, options);
}

} // namespace quorin
