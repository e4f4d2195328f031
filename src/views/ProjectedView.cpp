// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProjectedView.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "ProjectedBlocks.h"
#include "ShareWork.h"
#include "Utils.h"
#include "ViewLattice.h"
#include "ViewPresets.h"
#include "ZelMapping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorin {

namespace {

// Kinds whose longitude depends on the column alone and latitude on the row
// alone: the cell of a pixel is (cell row of its row, cell column of its
// column), worked out once per row and once per column.
bool IsSeparable(std::uint8_t kind)
{
    return kind == pkCylEquidistantFull || kind == pkCylEquidistantZoomed || kind == pkMercatorFull ||
           kind == pkMercatorZoomed || kind == pkLinearBased;
}

TColourEntry Entry(TColor colour)
{
    return {std::uint8_t((colour >> 16) & 0xFF), std::uint8_t((colour >> 8) & 0xFF), std::uint8_t(colour & 0xFF)};
}

struct TBand {
    std::int32_t First, End;
};

void PaintSeparableRows(const TProductModel& model, const TCellColours& colours, TMapping mapping, TBitmap& view,
                        TColourEntry background, TBand band)
{
    const std::int32_t width = view.Width();
    std::vector<std::int32_t> columns(std::size_t(width), -1);
    // Rows and columns are found at the grid's middle, which every product covers.
    const double middleLat = (model.Extent.North + model.Extent.South) / 2;
    const double middleLon = (model.Extent.West + model.Extent.East) / 2;
    for (std::int32_t x = 0; x < width; ++x) {
        float lon = 0, lat = 0;
        std::int32_t row = 0, column = 0;
        if (mapping.PixelToGeo(x, band.First, lon, lat) && model.CellAt(middleLat, lon, row, column))
            columns[std::size_t(x)] = column;
    }
    for (std::int32_t y = band.First; y < band.End; ++y) {
        std::uint8_t* pixel = view.ScanLine(y);
        float lon = 0, lat = 0;
        std::int32_t row = -1, column = 0;
        // The row's latitude, from any column with a position.
        bool located = mapping.PixelToGeo(0, y, lon, lat);
        if (!(located && model.CellAt(lat, middleLon, row, column)))
            row = -1;
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            const std::int32_t c = columns[std::size_t(x)];
            const TColourEntry colour = row >= 0 && c >= 0 ? CellColour(model, colours, row, c) : background;
            std::memcpy(pixel, &colour, 3);
        }
    }
}

// Hands out `units` one at a time (uneven work still ends at about the same
// time on every thread), each worker with its own copy of the mapping: the
// transforms are not declared const.
template <class Work>
void ShareOut(std::int32_t units, unsigned threads, const TMapping& mapping, const Work& work)
{
    const TWorkShare share(units, TSharing{.Threads = threads});
    std::vector<TMapping> own(share.Workers(), mapping);
    share.Units([&](unsigned worker, std::int64_t unit) { work(own[worker], std::int32_t(unit)); });
}

// The engine's lattice first, then the blocks over it.
void PaintBlocks(const TProductModel& model, const TCellColours& colours, const TMapping& mapping, TBitmap& view,
                 TColourEntry background, unsigned threads)
{
    TViewLattice lattice(view.Width(), view.Height());
    ShareOut(lattice.NodeRows(), threads, mapping,
             [&](TMapping& own, std::int32_t row) { lattice.FillRow(own, row); });
    ShareOut(lattice.BlockRows(), threads, mapping, [&](TMapping& own, std::int32_t row) {
        TBlockPainter(model, colours, own, view, background, lattice).PaintBlockRow(row);
    });
}

} // namespace

TColourEntry CellColour(const TProductModel& model, const TCellColours& colours, std::int32_t row, std::int32_t column)
{
    const std::size_t cell = std::size_t(row) * std::size_t(model.Columns) + std::size_t(column);
    switch (model.CellType) {
    case TCellType::Index16BE:
        return colours.IndexTable()[model.IndexAt(row, column)];
    case TCellType::Float32BE: {
        std::uint32_t word = 0;
        std::memcpy(&word, model.Cells + cell * 4, 4);
        const float value = std::bit_cast<float>(Swap32(word));
        if (!colours.Chosen)
            return colours.Chlorophyll.ValueToColour(value);
        return model.IsFillValue(value) ? colours.Display.MissingColour() : colours.Display.ValueToColour(value);
    }
    case TCellType::Float32: {
        float value = 0;
        std::memcpy(&value, model.Cells + cell * 4, 4);
        return colours.DisplayFloats(model) ? colours.Display.ValueToColour(value)
                                            : colours.Chlorophyll.ValueToColour(value);
    }
    }
    return {};
}

void PaintProjected(const TProductModel& model, const TCellColours& colours, const TMapping& mapping, TBitmap& view,
                    TColor background, unsigned threads)
{
    const std::int32_t height = view.Height();
    if (view.Empty())
        return;
    const TColourEntry back = Entry(background);
    if (!model.HasCells()) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < view.Width(); ++x)
                std::memcpy(view.ScanLine(y) + 3 * std::size_t(x), &back, 3);
        view.Modified();
        return;
    }
    if (!IsSeparable(mapping.FKind)) {
        PaintBlocks(model, colours, mapping, view, back, threads);
        view.Modified();
        return;
    }
    // Rows shared out in one band per thread, each working through its own
    // copy of the mapping: the transforms are not declared const.
    ShareRanges(height, TSharing{.Threads = threads}, [&](unsigned, std::int64_t first, std::int64_t end) {
        PaintSeparableRows(model, colours, mapping, view, back, TBand{std::int32_t(first), std::int32_t(end)});
    });
    view.Modified();
}

} // namespace quorin
