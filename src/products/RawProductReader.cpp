/*
 * Maps a product file read-only and describes it as a model whose cells point straight into the
 * mapping, so no raster is copied. The file's size gives the grid and its name the cell type. The
 * marker, the declared raster and the length are then checked in that order, and the first that
 * fails ends the read with a notice and no cells set. The cells are handed over last, together
 * with a share in the mapping; a file that cannot be mapped throws instead.
 */
#include "RawProductReader.h"

#include "DeclaredRaster.h"
#include "FileNames.h"
#include "MapFiles.h"
#include "OpenFailure.h"
#include "ProductError.h"
#include "ProductLayout.h"

#include <cstdio>
#include <memory>

namespace quorin {

namespace {

// Joins the two bytes high one first, whatever the processor's order: 0x09 0xC6 gives 9 * 256 +
// 198 = 2502. The caller must know that the memory reaches MarkerEnd.
std::uint16_t ReadMarker(const std::uint8_t* memory)
{
    return std::uint16_t((unsigned(memory[ProductLayout::MarkerOffset]) << 8) | memory[ProductLayout::MarkerOffset + 1]);
}

std::string CutShortMessage(const std::string& name, std::uint64_t size, const ProductLayout::TGrid& grid, ProductLayout::TCellEncoding encoding)
{
    // The name is joined on outside the buffer, so its length cannot push the numbers out.
    char text[256];
    std::snprintf(text, sizeof text, " holds %llu bytes, but a product of %d x %d cells of %d bytes needs %llu.",
                  static_cast<unsigned long long>(size), grid.Columns, grid.Rows, ProductLayout::CellWidth(encoding),
                  static_cast<unsigned long long>(ProductLayout::RequiredSize(grid, encoding)));
    return "File cut short: " + FileNamePart(name) + text;
}

std::shared_ptr<TMemMapStream> MapReadOnly(const std::string& path)
{
    auto stream = std::make_shared<TMemMapStream>(path);
    stream->SetReadOnly(true);
    try {
        stream->SetActive(true);
    } catch (const EMemoryMappedFile& error) {
        ThrowWithReason(error, OpenFailureReason(path));
    }
    return stream;
}

} // namespace

const TRawProductReader& TRawProductReader::Instance()
{
    static const TRawProductReader reader;
    return reader;
}

TReadResult TRawProductReader::Read(const std::string& path, const TReadOptions&) const
{
    const std::shared_ptr<TMemMapStream> stream = MapReadOnly(path);
    const auto* memory = static_cast<const std::uint8_t*>(stream->Memory());
    const std::uint64_t size = stream->MapSize();

    TReadResult result;
    auto model = std::make_shared<TProductModel>();
    result.Model = model;
    model->FileName = path;
    model->Format = Name();
    model->Variable = "chlor_a";
    model->LongName = "Chlorophyll Concentration";
    model->Units = "mg m^-3";
    const ProductLayout::TCellEncoding encoding = ProductLayout::EncodingForName(path);
    model->CellType = encoding == ProductLayout::TCellEncoding::Float ? TCellType::Float32BE : TCellType::Index16BE;

    // A file too short to hold the marker cannot carry the right one.
    const bool hasMarker = size >= ProductLayout::MarkerEnd;
    // Zero can never equal the raster's offset, so a file without a marker fails the test below.
    const std::uint16_t marker = hasMarker ? ReadMarker(memory) : 0;

    const ProductLayout::TGrid grid = ProductLayout::GridForSize(size);
    model->Rows = grid.Rows;
    model->Columns = grid.Columns;
    model->ProductGrid = grid.ProductGrid;

    if (marker != ProductLayout::RasterOffset) {
        result.Notice = "Unexpected data format";
        result.NoticeReason = hasMarker ? "The word at byte 28 reads " + std::to_string(marker) + ", not 2502."
                                        : "The file holds only " + std::to_string(size) + " bytes.";
        return result;
    }
    if (const TRasterNotice declared = CheckDeclaredRaster(memory, size, grid, encoding, path); !declared.Notice.empty()) {
        result.Notice = declared.Notice;
        result.NoticeReason = declared.Reason;
        return result;
    }
    // A size that yields no grid goes back without cells, and without a notice.
    if (model->Rows == 0)
        return result;
    if (size < ProductLayout::RequiredSize(grid, encoding)) {
        result.Notice = CutShortMessage(path, size, grid, encoding);
        return result;
    }
    model->Cells = memory + marker;
    // The model's share keeps the mapping alive after the local pointer goes; without it Cells
    // would dangle.
    model->CellOwner = stream;
    return result;
}

} // namespace quorin
