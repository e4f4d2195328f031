// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawPreview.h"

#include "BZ2ReadAt.h"
#include "CellEncoding.h"
#include "FileNames.h"
#include "Hdf4Descriptors.h"
#include "ProductLayout.h"
#include "RawProductReader.h"
#include "ShrinkGuard.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace quorin {

namespace {

using ProductLayout::TCellEncoding;
using ProductLayout::TGrid;

// The grid and the cells whose raster has the length the HDF4 header gives.
// The lengths of the four rasters differ, so at most one fits.
std::optional<std::pair<TGrid, TCellEncoding>> LayoutForDeclaredLength(const std::uint8_t* header, std::size_t size)
{
    const std::optional<std::uint32_t> length = Hdf4ElementLength(header, size, ProductLayout::RasterOffset);
    if (!length)
        return std::nullopt;
    for (const TGrid& grid : ArchiveGrids)
        if (const std::optional<TCellEncoding> encoding = EncodingForRasterLength(*length, grid))
            return std::pair{grid, *encoding};
    return std::nullopt;
}

// "...4km..." or "...9km..." in the name part, not as the end of a longer number.
std::optional<TGrid> GridForName(const std::string& path)
{
    const std::string name = UpperCaseAscii(FileNamePart(path));
    for (const auto& [fragment, grid] : {std::pair{"4KM", FourKmGrid}, std::pair{"9KM", NineKmGrid}}) {
        for (auto at = name.find(fragment); at != std::string::npos; at = name.find(fragment, at + 1))
            if (at == 0 || !std::isdigit(static_cast<unsigned char>(name[at - 1])))
                return grid;
    }
    return std::nullopt;
}

} // namespace

TRawPreview::TRawPreview(std::string twinPath, TEarlyRows rows)
    : FTwinPath(std::move(twinPath)), FRows(std::move(rows))
{
}

TRawPreview::~TRawPreview()
{
    Unmap();
}

void TRawPreview::Unmap()
{
    if (!FMap)
        return;
    ForgetRegion(FMap);
    ::munmap(FMap, FMapSize);
    FMap = nullptr;
    FModel.Cells = nullptr;
}

void TRawPreview::Release()
{
    Unmap();
}

bool TRawPreview::Start(int handle)
{
    std::vector<std::uint8_t> header(ProductLayout::RasterOffset);
    if (ReadAt(handle, 0, header.data(), header.size()) != header.size())
        return false;
    const unsigned marker = (unsigned(header[ProductLayout::MarkerOffset]) << 8) | header[ProductLayout::MarkerOffset + 1];
    if (marker != ProductLayout::RasterOffset)
        return false;
    // As the reader will decide once the file is whole: the header's raster
    // length first, the name where the header says nothing that fits.
    TCellEncoding encoding = ProductLayout::EncodingForName(FTwinPath);
    std::optional<TGrid> grid;
    if (const auto declared = LayoutForDeclaredLength(header.data(), header.size()))
        std::tie(grid, encoding) = *declared;
    else
        grid = GridForName(FTwinPath);
    if (!grid)
        return false;

    // Mapped at the size the whole product will have: only pages already
    // written are touched, and those stay the file's own pages, which the
    // final read maps again.
    FMapSize = std::size_t(ProductLayout::RequiredSize(*grid, encoding));
    void* map = ::mmap(nullptr, FMapSize, PROT_READ, MAP_SHARED, handle, 0);
    if (map == MAP_FAILED)
        return false;
    FMap = map;
    // Someone else may cut the file under the mapping; the faulting pages
    // then read as zeros, and the product read at the end tells.
    GuardRegion(FMap, FMapSize);

    FModel.Rows = grid->Rows;
    FModel.Columns = grid->Columns;
    FModel.ProductGrid = grid->ProductGrid;
    FModel.CellType = encoding == TCellEncoding::Float ? TCellType::Float32BE : TCellType::Index16BE;
    FModel.Scale = TValueScale::Chlorophyll;
    FModel.Cells = static_cast<const std::uint8_t*>(FMap) + ProductLayout::RasterOffset;
    return true;
}

void TRawPreview::Final(int handle, std::uint64_t bytesFinal)
{
    if (!FStarted) {
        if (bytesFinal < ProductLayout::RasterOffset)
            return;
        FStarted = true;
        if (!Start(handle))
            return;
    }
    if (!FModel.HasCells() || bytesFinal <= ProductLayout::RasterOffset)
        return;
    const std::uint64_t rowBytes = std::uint64_t(FModel.Columns) * FModel.CellWidth();
    const auto rows = std::int32_t(std::min<std::uint64_t>((bytesFinal - ProductLayout::RasterOffset) / rowBytes,
                                                           std::uint64_t(FModel.Rows)));
    if (rows <= FRowsFinal)
        return;
    const std::int32_t first = std::exchange(FRowsFinal, rows);
    if (FRows)
        FRows(FModel, first, rows);
}

bool TRawPreview::Matches(const TProductModel& model) const
{
    return FRowsFinal > 0 && model.HasCells() && model.Format == TRawProductReader::Instance().Name() &&
           model.Rows == FModel.Rows &&
           model.Columns == FModel.Columns && model.CellType == FModel.CellType && model.Scale == FModel.Scale;
}

} // namespace quorin
