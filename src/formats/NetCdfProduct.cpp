// SPDX-License-Identifier: GPL-3.0-or-later
#include "NetCdfProduct.h"

#include "ArchiveGrids.h"
#include "FileNames.h"
#include "NetCdfBands.h"
#include "NetCdfDisplayRange.h"
#include "NetCdfFile.h"
#include "NetCdfGridPlacement.h"
#include "NetCdfVariableChoice.h"
#include "ProductError.h"

#include <new>

#include <netcdf.h>

namespace quorin {

namespace {

void DescribeVariable(const TNetCdfFile& file, const TGridVariable& grid, TProductModel& model)
{
    model.Format = file.FormatName();
    // ChooseVariable has already refused a side of zero or above INT_MAX, so neither cast can
    // wrap.
    model.Rows = std::int32_t(grid.Rows);
    model.Columns = std::int32_t(grid.Columns);
    model.ProductGrid = ArchiveGridNumber(grid.Rows, grid.Columns);
    model.Variable = grid.Name;
    model.LongName = file.Text(grid.Id, "long_name");
    model.Units = file.Text(grid.Id, "units");
    // The times belong to the file as a whole, so they are read from its global attributes, not
    // from the variable's.
    model.TimeStart = file.Text(NC_GLOBAL, "time_coverage_start");
    model.TimeEnd = file.Text(NC_GLOBAL, "time_coverage_end");
}

// The variable and its band as the options ask, and the model that
// describes them, without cells.
std::shared_ptr<TProductModel> Describe(const TNetCdfFile& file, const std::string& name, const std::string& variable,
                                        const TBandChoice& band, TGridVariable& grid, TGridPlacement& placement)
{
    // The variable comes first because the band choice, the placement and the list of variables
    // all take the grid it gives.
    grid = ChooseVariable(file, variable, name);
    auto model = std::make_shared<TProductModel>();
    model->Bands = ChooseBand(file, grid, band, name);
    placement = PlaceGrid(file, grid);
    model->FileName = name;
    model->Extent = placement.Extent;
    model->Variables = GridVariables(file, grid);
    DescribeVariable(file, grid, *model);
    return model;
}

// Asks the caller's allocator for one float per cell, so a grid of 4320 rows and 8640 columns asks
// for 37,324,800. Only a failed allocation is reworded, with the variable's name and size;
// anything else the allocator raises passes through unchanged.
std::shared_ptr<float[]> CellMemory(const TCellMemory& memory, const TGridVariable& grid, const std::string& name)
{
    try {
        return memory(grid.Rows * grid.Columns);
    } catch (const std::bad_alloc&) {
        ThrowWithReason(EProductFile("The variable " + grid.Name + " of " + FileNamePart(name) + " is too large to show: " +
                                     std::to_string(grid.Columns) + " x " + std::to_string(grid.Rows) + " cells."),
                        "Out of memory");
    }
}

} // namespace

TReadResult ReadNetCdfProduct(const TNetCdfFile& file, const std::string& name, const TReadOptions& options,
                              const TCellMemory& memory, const TBandDone& bandDone)
{
    TGridVariable grid;
    TGridPlacement placement;
    const std::shared_ptr<TProductModel> model = Describe(file, name, options.Variable, options.Band, grid, placement);

    // Checked before the allocator is called, so a grid refused here costs no memory.
    CheckCellMemory(grid, name);
    std::shared_ptr<float[]> cells = CellMemory(memory, grid, name);
    const TCellsRead read = ReadCells(file, grid, placement, cells.get(), name, bandDone);
    model->Summary = read.Summary;
    // Needs the cells already read, and the rows and columns that Describe put in the model, as
    // the cell count comes from them.
    const TDisplayRange display = ChooseDisplayRange(file, grid, cells.get(), model->CellCount());
    model->Scale = display.Scale;
    model->DisplayMin = display.Min;
    model->DisplayMax = display.Max;
    model->CellType = TCellType::Float32;
    // The raw pointer must be taken before the move on the next statement, which leaves `cells`
    // null. The model then sees the floats as bytes through Cells, while CellOwner keeps them
    // alive for as long as the model lives.
    model->Cells = reinterpret_cast<const std::uint8_t*>(cells.get());
    model->CellOwner = std::move(cells);

    TReadResult result;
    result.Model = model;
    // The netCDF library itself reads such chunks as the fill value without
    // a word; missing cells that may hide damage are worth one.
    if (read.Chunks.NotStored > 0)
        result.Notes.push_back(std::to_string(read.Chunks.NotStored) + " of " + std::to_string(read.Chunks.Chunks) +
                               " chunks are not stored; their cells are missing");
    return result;
}

TNetCdfPoint ReadNetCdfPoint(const TNetCdfFile& file, const std::string& name, const std::string& variable,
                             const TBandChoice& band, double lat, double lon)
{
    TGridVariable grid;
    TGridPlacement placement;
    const std::shared_ptr<TProductModel> model = Describe(file, name, variable, band, grid, placement);
    model->CellType = TCellType::Float32;
    TNetCdfPoint point;
    TPointCell& cell = point.Cell;
    // The row and column are used only when PointCell says the point lies on the grid. For a point
    // outside it, or at NaN, no cell is read and the model is still returned.
    cell.Inside = PointCell(model->Extent, model->Rows, model->Columns, lat, lon, cell.Row, cell.Column);
    if (cell.Inside)
        cell.Value = ReadCell(file, grid, placement, std::size_t(cell.Row), std::size_t(cell.Column), name);
    // The model goes out with its cell type set but no Cells and no CellOwner: the one value read
    // travels in point.Cell.
    point.Read.Model = model;
    return point;
}

} // namespace quorin
