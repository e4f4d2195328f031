// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"
#include "FastCellSearch.h"
#include "ProductPainter.h"
#include "ViewLattice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorin {

class TBitmap;
class TMapping;

// The largest magnitudes among a block's engine positions.
struct TLargest {
    double Lat = 0, Lon = 0;
    void Add(const TNode& node)
    {
        Lat = std::max(Lat, std::fabs(node.Lat));
        Lon = std::max(Lon, std::fabs(node.Lon));
    }
};

// The lattice nodes of a block, from two before it to three after it in each
// direction: the middle four carry its bicubic, the outer ones only bound it.
constexpr int StencilSize = 6;
struct TStencil {
    double Lat[StencilSize][StencilSize], Lon[StencilSize][StencilSize];
    bool Located[StencilSize][StencilSize];
    TLargest Largest;
};

// Paints the blocks of a reprojected view from the engine's lattice so that
// every pixel gets the cell the engine's own position for it falls in.
//
// The engine is exact but costly per pixel (hundreds of nanoseconds for the
// azimuthal kinds, microseconds for the cone), far too slow for a live view.
// Inside a block of 16 x 16 pixels the position is a bicubic through the
// 4 x 4 lattice nodes around it. Its error is bounded from the fourth
// differences along the two rings of nodes further out and checked by one
// engine position at the block's middle. A pixel goes back to the engine
// whenever the interpolation could pick another cell than the engine would:
// when its interpolated position lies closer to a cell's edge than the error
// (with an allowance) and the rounding of the engine's positions, which near
// a pole, in the azimuthal kinds, strays by its single-precision sines over
// the latitude's cosine.
// Near a pole the bicubic runs through the positions as unit vectors
// instead, which stay smooth where the longitude turns fast.
//
// Where that cannot be trusted (a node without a position, longitudes that
// wrap, a kink, a large error) the block is refined: a quadratic through
// 3 x 3 engine positions, its miss measured at the middles of its quarters,
// and quarters refined again while that saves engine calls; the smallest
// blocks go to the engine pixel by pixel.
class TBlockPainter {
public:
    TBlockPainter(const TProductModel& model, const TCellColours& colours, TMapping& mapping, TBitmap& view,
                  TColourEntry background, const TViewLattice& lattice);

    // Paints the blocks of lattice row `blockRow`.
    void PaintBlockRow(std::int32_t blockRow);

private:
    bool PaintCubic(std::int32_t blockColumn, std::int32_t blockRow);
    bool PlainBound(const TStencil& stencil, const TNode& probe, TCellMargin& margin) const;
    void PaintPlain(std::int32_t x0, std::int32_t y0, const TStencil& stencil, const TCellMargin& margin);
    bool PaintOnSphere(std::int32_t x0, std::int32_t y0, const TStencil& stencil, const TNode& probe);
    void Refine(std::int32_t x0, std::int32_t y0, std::int32_t size, const TNode (&nodes)[3][3]);
    bool TryQuadratic(std::int32_t x0, std::int32_t y0, std::int32_t size, const TNode (&nodes)[3][3],
                      const TNode (&probes)[2][2]);
    void PaintQuadratic(std::int32_t x0, std::int32_t y0, std::int32_t size, const double (&lat)[3][3],
                        const double (&lon)[3][3], const TCellMargin& margin);
    void PaintPosition(std::int32_t x, std::int32_t y, double lat, double lon, const TCellMargin& margin);
    void ColourPending();
    void Exact(std::int32_t x, std::int32_t y);
    void Fill(std::int32_t x0, std::int32_t y0, std::int32_t size, bool exact);
    void Put(std::int32_t x, std::int32_t y, const TColourEntry& colour);
    // How near a cell's edge an interpolated position may come: its error
    // and the rounding of the engine's positions, which near a pole grows
    // with the block's largest latitude.
    TCellMargin MarginFor(double latError, double lonError, const TLargest& largest) const;
    // The rounding alone, away from the poles.
    TCellMargin RoundingMargin(const TLargest& largest) const;
    // What the engine's rounding near a pole adds to a position's error, in
    // degrees, where the cosine of its latitude is at least `cosLat`.
    double PolarStray(double cosLat) const;
    double FallbackShare(const TCellMargin& margin) const;

    const TProductModel& FModel;
    const TCellColours& FColours;
    TMapping& FMapping;
    TBitmap& FView;
    TColourEntry FBackground;
    const TViewLattice& FLattice;
    TFastCellSearch FCells;
    std::size_t FCellWidth;
    // The engine's stray near a pole, as a length on the unit sphere; 0 for
    // the kinds that do not stray there.
    double FPolarNoise;
    // The pixels of the block being painted whose cells are known, coloured
    // together once the block's positions are all found.
    struct TPendingPixel {
        std::int32_t X, Y, Row, Column;
    };
    std::array<TPendingPixel, TViewLattice::Step * TViewLattice::Step> FPending;
    std::size_t FPendingCount = 0;
};

} // namespace quorin
