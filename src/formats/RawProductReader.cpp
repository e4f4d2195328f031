// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawProductReader.h"

#include "CellEncoding.h"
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

// Joins the two marker bytes high byte first, whatever the machine's own order: 0x09 and 0xC6 give
// 9 * 256 + 198 = 2502. It checks no length, so the caller must know that both bytes are there.
std::uint16_t ReadMarker(const std::uint8_t* memory)
{
    return std::uint16_t((unsigned(memory[ProductLayout::MarkerOffset]) << 8) | memory[ProductLayout::MarkerOffset + 1]);
}

// Returns the mapping under shared ownership, so that a model can keep it alive after the read has
// returned.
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

TReadResult ReadRawProductBytes(const std::uint8_t* bytes, std::size_t size, std::uint64_t claimedSize,
                                const std::string& name)
{
    TReadResult result;
    auto model = std::make_shared<TProductModel>();
    // The result shares this model, so what is filled in below reaches the caller on every early
    // return too, with the cells still null.
    result.Model = model;
    model->FileName = name;
    model->Format = TRawProductReader::Instance().Name();
    model->Variable = "chlor_a";
    model->LongName = "Chlorophyll Concentration";
    model->Units = "mg m^-3";
    // A file too short to hold the marker cannot carry the right one.
    const bool hasMarker = claimedSize >= ProductLayout::MarkerEnd && size >= ProductLayout::MarkerEnd;
    // Zero stands for a missing marker; it can't equal the raster offset, so a file that is too
    // short leaves by the wrong-marker branch below.
    const std::uint16_t marker = hasMarker ? ReadMarker(bytes) : 0;

    const ProductLayout::TGrid grid = ProductLayout::GridForSize(claimedSize);
    model->Rows = grid.Rows;
    model->Columns = grid.Columns;
    model->ProductGrid = grid.ProductGrid;
    const ProductLayout::TCellEncoding encoding = ChooseCellEncoding(bytes, size, grid, name);
    model->CellType = encoding == ProductLayout::TCellEncoding::Float ? TCellType::Float32BE : TCellType::Index16BE;

    if (marker != ProductLayout::RasterOffset) {
        result.Notice = "Unexpected data format";
        result.NoticeReason = ProductLayout::WrongMarkerReason(claimedSize, hasMarker ? &marker : nullptr);
        return result;
    }
    if (const TRasterNotice declared = CheckDeclaredRaster(bytes, size, claimedSize, grid, encoding, name); !declared.Notice.empty()) {
        result.Notice = declared.Notice;
        result.NoticeReason = declared.Reason;
        return result;
    }
    // A grid without rows has no raster to measure, so the model goes back with neither cells nor
    // a notice from here.
    if (model->Rows == 0)
        return result;
    const std::uint64_t required = ProductLayout::RequiredSize(grid, encoding);
    if (claimedSize < required) {
        result.Notice = ProductLayout::CutShortMessage(name, claimedSize, grid, encoding);
        result.NoticeReason = ProductLayout::CutShortReason();
        return result;
    }
    // A complete file of which only a first part was passed in ends up without cells and without a
    // notice. The marker has been checked against the raster offset, so it serves as the offset
    // here.
    if (size >= required)
        model->Cells = bytes + marker;
    return result;
}

TReadResult TRawProductReader::Read(const std::string& path, const TReadOptions&) const
{
    const std::shared_ptr<TMemMapStream> stream = MapReadOnly(path);
    const auto* memory = static_cast<const std::uint8_t*>(stream->Memory());
    const std::uint64_t size = stream->MapSize();

    TReadResult result = ReadRawProductBytes(memory, static_cast<std::size_t>(size), size, path);
    // The cells point into the mapping, so the model must hold the stream; without cells, the last
    // reference to it goes when this function returns.
    if (result.Model->Cells != nullptr)
        result.Model->CellOwner = stream;
    return result;
}

} // namespace quorin
