#include "ProjectedView.h"

#include "Bitmap.h"
#include "ColourScale.h"
#include "DisplayScale.h"
#include "Utils.h"
#include "ViewPresets.h"
#include "ZelCartography.h"
#include "ZelMapping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace quorin {

namespace {

constexpr TColor GraticuleLine = 0xA0A0A0;
constexpr TColor GraticuleText = clWhite;
constexpr TColor GraticuleOutline = clBlack;
constexpr std::int32_t GraticuleStep = 30;
constexpr std::uint8_t AllSpecialParallels = 0x1F;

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

// The engine is exact but costly per pixel (hundreds of nanoseconds for the
// azimuthal kinds, microseconds for the cone), far too slow for a live view.
// So it is asked on a lattice every half block, and the positions inside each
// block of BlockSize x BlockSize pixels are interpolated quadratically from
// its 3 x 3 lattice points. One more engine position per block, off the
// lattice, measures how far the interpolation misses. A pixel goes back to
// the engine whenever the interpolation could pick another cell than the
// engine would: in blocks where a lattice point has no position, where the
// longitudes wrap, where the miss exceeds a fraction of a cell, and for
// pixels whose interpolated position lies closer to a cell's edge than the
// miss (with an allowance) and the rounding of the engine's positions. A block none of whose ten positions exists is background (the
// maps' edges are smooth curves, which cannot pass between them).
constexpr std::int32_t BlockSize = 16;
constexpr std::int32_t NodeStep = BlockSize / 2;
constexpr double LargestMissInCells = 0.05;
// What storing the engine's positions in single precision may add (a
// longitude near 180 is good to 1.5e-5 degrees, a latitude to 8e-6).
constexpr double SinglePrecisionMargin = 3e-5;
// The miss is measured at one point; elsewhere in the block it may be
// somewhat larger.
constexpr double MissAllowance = 4;
// Degrees within which double and extended precision may place a position
// on different sides of a cell's edge.
constexpr double EdgeMargin = 1e-9;

struct TNode {
    double Lon = 0, Lat = 0;
    bool Located = false;
};

// The nearest cell of a position, found in double precision; refuses (false)
// when the position lies within `margin` degrees of a cell's edge, where only
// the model's own CellAt decides.
class TFastCells {
public:
    explicit TFastCells(const TProductModel& model)
        : FNorth(model.Extent.North), FWest(model.Extent.West), FRows(model.Rows), FColumns(model.Columns)
    {
        FCellHeight = (model.Extent.North - model.Extent.South) / model.Rows;
        FCellWidth = (model.Extent.East - model.Extent.West) / model.Columns;
    }
    double SmallerSide() const { return std::min(FCellHeight, FCellWidth); }

    bool Locate(double lat, double lon, double margin, std::int32_t& row, std::int32_t& column) const
    {
        const double fr = (FNorth - lat) / FCellHeight;
        double east = lon - FWest;
        east -= 360.0 * std::floor(east / 360.0);
        const double fc = east / FCellWidth;
        const double r = std::floor(fr), c = std::floor(fc);
        const double mr = margin / FCellHeight, mc = margin / FCellWidth;
        if (fr - r < mr || r + 1 - fr < mr || fc - c < mc || c + 1 - fc < mc)
            return false;
        if (r < 0 || r >= FRows || c < 0 || c >= FColumns) {
            row = -1;
            return true;
        }
        row = std::int32_t(r);
        column = std::int32_t(c);
        return true;
    }

private:
    double FNorth, FWest, FCellHeight = 1, FCellWidth = 1;
    std::int32_t FRows, FColumns;
};

// The weights of the quadratic through t = 0, 1/2 and 1.
struct TQuadratic {
    double W0, W1, W2;
    explicit TQuadratic(double t) : W0(2 * (t - 0.5) * (t - 1)), W1(-4 * t * (t - 1)), W2(2 * t * (t - 0.5)) {}
    double Of(double a, double b, double c) const { return W0 * a + W1 * b + W2 * c; }
};

class TBlockPainter {
public:
    TBlockPainter(const TProductModel& model, const TCellColours& colours, TMapping& mapping, TBitmap& view,
                  TColourEntry background)
        : FModel(model), FColours(colours), FMapping(mapping), FView(view), FBackground(background), FCells(model)
    {
        for (std::int32_t i = 0; i < BlockSize; ++i)
            FWeights.emplace_back(double(i) / BlockSize);
    }

    void BlockRows(std::int32_t firstBlock, std::int32_t endBlock)
    {
        const std::size_t nodes = std::size_t((FView.Width() + BlockSize - 1) / BlockSize) * 2 + 1;
        std::vector<TNode> rows[3];
        for (auto& row : rows)
            row.resize(nodes);
        NodeRow(firstBlock * BlockSize, rows[0]);
        for (std::int32_t b = firstBlock; b < endBlock; ++b) {
            NodeRow(b * BlockSize + NodeStep, rows[1]);
            NodeRow((b + 1) * BlockSize, rows[2]);
            for (std::size_t n = 0; n + 2 < nodes; n += 2) {
                TNode block[3][3];
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i)
                        block[j][i] = rows[j][n + std::size_t(i)];
                Block(std::int32_t(n / 2) * BlockSize, b * BlockSize, block);
            }
            std::swap(rows[0], rows[2]);
        }
    }

private:
    TNode Engine(std::int32_t x, std::int32_t y)
    {
        float lon = 0, lat = 0;
        TNode node;
        node.Located = WithinWorldOnce(FMapping, x, y) && FMapping.PixelToGeo(x, y, lon, lat) && std::isfinite(lon) &&
                       std::isfinite(lat);
        node.Lon = lon;
        node.Lat = lat;
        return node;
    }

    void NodeRow(std::int32_t y, std::vector<TNode>& row)
    {
        for (std::size_t n = 0; n < row.size(); ++n)
            row[n] = Engine(std::int32_t(n) * NodeStep, y);
    }

    void Put(std::int32_t x, std::int32_t y, const TColourEntry& colour)
    {
        std::memcpy(FView.ScanLine(y) + 3 * std::size_t(x), &colour, 3);
    }

    // The pixel as the engine and the model see it.
    void Exact(std::int32_t x, std::int32_t y)
    {
        float lon = 0, lat = 0;
        std::int32_t row = -1, column = 0;
        if (WithinWorldOnce(FMapping, x, y) && FMapping.PixelToGeo(x, y, lon, lat)) {
            // The double-precision search agrees with the model's own away
            // from the cells' edges; on an edge the model decides.
            if (!FCells.Locate(lat, lon, EdgeMargin, row, column) && !FModel.CellAt(lat, lon, row, column))
                row = -1;
        }
        Put(x, y, row >= 0 ? CellColour(FModel, FColours, row, column) : FBackground);
    }

    static double NearLon(double lon, double reference)
    {
        while (lon - reference > 180)
            lon -= 360;
        while (lon - reference < -180)
            lon += 360;
        return lon;
    }

    // The interpolated position at block offsets (i, j).
    static void Interpolate(const TNode (&n)[3][3], const TQuadratic& u, const TQuadratic& v, double& lat, double& lon)
    {
        lat = v.Of(u.Of(n[0][0].Lat, n[0][1].Lat, n[0][2].Lat), u.Of(n[1][0].Lat, n[1][1].Lat, n[1][2].Lat),
                   u.Of(n[2][0].Lat, n[2][1].Lat, n[2][2].Lat));
        lon = v.Of(u.Of(n[0][0].Lon, n[0][1].Lon, n[0][2].Lon), u.Of(n[1][0].Lon, n[1][1].Lon, n[1][2].Lon),
                   u.Of(n[2][0].Lon, n[2][1].Lon, n[2][2].Lon));
    }

    void Fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool exact)
    {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x) {
                if (exact)
                    Exact(x, y);
                else
                    Put(x, y, FBackground);
            }
    }

    void Block(std::int32_t x0, std::int32_t y0, TNode (&n)[3][3])
    {
        const std::int32_t x1 = std::min(x0 + BlockSize, FView.Width());
        const std::int32_t y1 = std::min(y0 + BlockSize, FView.Height());
        int located = 0;
        for (auto& row : n)
            for (TNode& node : row)
                located += node.Located;
        // Off the lattice, where the quadratic is least sure: the middle of
        // each quarter of the block.
        constexpr std::int32_t Near = BlockSize / 4, Far = BlockSize - BlockSize / 4;
        constexpr std::int32_t Probes[4][2] = {{Near, Near}, {Far, Near}, {Near, Far}, {Far, Far}};
        TNode checks[4];
        int checked = 0;
        for (int k = 0; k < 4; ++k)
            checked += (checks[k] = Engine(x0 + Probes[k][0], y0 + Probes[k][1])).Located;
        if (located == 0 && checked == 0)
            return Fill(x0, y0, x1, y1, false);
        if (located < 9 || checked < 4)
            return Fill(x0, y0, x1, y1, true);
        double spread = 0;
        for (auto& row : n)
            for (TNode& node : row) {
                node.Lon = NearLon(node.Lon, n[0][0].Lon);
                spread = std::max(spread, std::fabs(node.Lon - n[0][0].Lon));
            }
        if (spread >= 90)
            return Fill(x0, y0, x1, y1, true);
        double miss = 0;
        for (int k = 0; k < 4; ++k) {
            double lat = 0, lon = 0;
            Interpolate(n, FWeights[std::size_t(Probes[k][0])], FWeights[std::size_t(Probes[k][1])], lat, lon);
            miss = std::max({miss, std::fabs(lat - checks[k].Lat), std::fabs(lon - NearLon(checks[k].Lon, lon))});
        }
        if (!(miss <= LargestMissInCells * FCells.SmallerSide()))
            return Fill(x0, y0, x1, y1, true);

        const double margin = MissAllowance * miss + SinglePrecisionMargin;
        for (std::int32_t y = y0; y < y1; ++y) {
            const TQuadratic& v = FWeights[std::size_t(y - y0)];
            double rowLat[3], rowLon[3];
            for (int i = 0; i < 3; ++i) {
                rowLat[i] = v.Of(n[0][i].Lat, n[1][i].Lat, n[2][i].Lat);
                rowLon[i] = v.Of(n[0][i].Lon, n[1][i].Lon, n[2][i].Lon);
            }
            for (std::int32_t x = x0; x < x1; ++x) {
                const TQuadratic& u = FWeights[std::size_t(x - x0)];
                std::int32_t row = 0, column = 0;
                if (!FCells.Locate(u.Of(rowLat[0], rowLat[1], rowLat[2]), u.Of(rowLon[0], rowLon[1], rowLon[2]), margin, row, column))
                    Exact(x, y);
                else
                    Put(x, y, row >= 0 ? CellColour(FModel, FColours, row, column) : FBackground);
            }
        }
    }

    const TProductModel& FModel;
    const TCellColours& FColours;
    TMapping& FMapping;
    TBitmap& FView;
    TColourEntry FBackground;
    TFastCells FCells;
    std::vector<TQuadratic> FWeights;
};

void PaintBlockRows(const TProductModel& model, const TCellColours& colours, TMapping mapping, TBitmap& view,
                    TColourEntry background, TBand blocks)
{
    TBlockPainter(model, colours, mapping, view, background).BlockRows(blocks.First, blocks.End);
}

} // namespace

TColourEntry CellColour(const TProductModel& model, const TCellColours& colours, std::int32_t row, std::int32_t column)
{
    const std::size_t cell = std::size_t(row) * std::size_t(model.Columns) + std::size_t(column);
    switch (model.CellType) {
    case TCellType::Index16BE:
        return colours.Chlorophyll.ColourTable[model.IndexAt(row, column)];
    case TCellType::Float32BE: {
        std::uint32_t word = 0;
        std::memcpy(&word, model.Cells + cell * 4, 4);
        return colours.Chlorophyll.ValueToColour(std::bit_cast<float>(Swap32(word)));
    }
    case TCellType::Float32: {
        float value = 0;
        std::memcpy(&value, model.Cells + cell * 4, 4);
        return model.Scale == TValueScale::Chlorophyll ? colours.Chlorophyll.ValueToColour(value)
                                                       : colours.Display.ValueToColour(value);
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
    const bool separable = IsSeparable(mapping.FKind);
    const auto paint = separable ? PaintSeparableRows : PaintBlockRows;
    // Rows, or rows of blocks, shared out in one band per thread.
    const std::int32_t units = separable ? height : (height + BlockSize - 1) / BlockSize;
    threads = std::clamp(threads, 1u, unsigned(units));
    const std::int32_t share = (units + std::int32_t(threads) - 1) / std::int32_t(threads);
    // Each thread works through its own copy of the mapping: the transforms
    // are not declared const.
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        const TBand band{std::min(units, std::int32_t(t) * share), std::min(units, std::int32_t(t + 1) * share)};
        if (band.First < band.End)
            workers.emplace_back(paint, std::cref(model), std::cref(colours), mapping, std::ref(view), back, band);
    }
    paint(model, colours, mapping, view, back, TBand{0, std::min(units, share)});
    for (std::thread& worker : workers)
        worker.join();
    view.Modified();
}

void DrawViewGraticule(TBitmap& view, TMapping& mapping)
{
    mapping.DrawGraticule(&view, GraticuleStep, GraticuleStep, GraticuleText, GraticuleLine, 0, 0, false,
                          AllSpecialParallels, GraticuleOutline);
}

void DrawViewOverlays(TBitmap& view, TMapping& mapping, TCartogList* lines, bool graticule)
{
    if (lines) {
        TMapping* own = lines->Mapping;
        lines->Mapping = &mapping;
        view.Canvas().Pen.Color = clGray;
        lines->Draw(view, 0, 0);
        lines->Mapping = own;
    }
    if (graticule)
        DrawViewGraticule(view, mapping);
}

void DrawViewLegend(TBitmap& view, const TProductModel* model, const TCellColours& colours)
{
    if (!model || model->Scale == TValueScale::Chlorophyll)
        colours.Chlorophyll.DrawColourScale(view);
    else
        colours.Display.DrawLegend(view, model->Units);
}

} // namespace quorin
