// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProjectedBlocks.h"

#include "Bitmap.h"
#include "LagrangeWeights.h"
#include "ProjectedView.h"
#include "ZelMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorin {

namespace {

constexpr std::int32_t Step = TViewLattice::Step;
// The largest error, in cells, for which interpolating is worth trying: past
// it nearly every pixel would go back to the engine, and the function is too
// rough for its error to be trusted anyway.
constexpr double LargestErrorInCells = 0.2;
// The engine rounds some of its intermediates to single precision, which
// moves its positions by a few millionths of a degree off a smooth function;
// the interpolation carries that from its nodes as well.
constexpr double EngineNoise = 2e-5;
// Near a pole the azimuthal kinds' positions stray much further: the engine
// finds them from the sine and cosine of their arc from the centre kept in
// single precision, and a latitude's sine rounded by a few units in the last
// place near 1 moves the latitude, as a small difference of such terms moves
// the longitude, by that over the cosine of the latitude (in radians), which
// grows without bound towards the pole.
constexpr double PolarNoise = 4.0 / (1 << 24);

bool StraysNearPoles(std::uint8_t kind)
{
    return kind == pkOrthographic || kind == pkAzimuthalEquidistant || kind == pkAzimuthalEquidistantWide ||
           kind == pkGnomonic;
}
// The engine's positions are rounded to single precision: the pixel's own by
// half a unit in the last place, and its nodes' likewise, which reach the
// interpolated position through weights whose sizes add up to at most 1.25
// in each direction.
constexpr double RoundingSpread = 1 + CubicLebesgue * CubicLebesgue;
// An error measured at a few points may be somewhat larger elsewhere in the
// block; one bounded from the fourth differences already holds for the whole
// block, but those are taken a node further out.
constexpr double ProbeAllowance = 4;
constexpr double EstimateAllowance = 2;
// Degrees within which double and extended precision may place a position
// on different sides of a cell's edge.
constexpr double EdgeMargin = 1e-9;
// Nodes whose longitudes lie this far apart straddle a pole or a seam.
constexpr double WidestSpread = 90;
// Blocks this small are refined no further.
constexpr std::int32_t SmallestRefined = 8;
// Engine calls that splitting a refined block costs: twelve more nodes and
// four probes in each quarter.
constexpr double SplitCalls = 12 + 16;
// The error of a quadratic shrinks with the cube of the spacing.
constexpr double SplitErrorRatio = 1.0 / 8;

constexpr double DegreeToRad = 3.14159265358979323846 / 180;
constexpr double RadToDegree = 180 / 3.14159265358979323846;

// The error of a bicubic from the fourth differences along its rows (across)
// and columns (down), each from the runs of five nodes on either side of the
// block. A smooth function's fourth differences change little from one run
// to the next; where the fifth difference outgrows them the function has a
// kink or a step, which no bound from differences can be trusted for.
class TCubicBound {
public:
    void Add(int down, const double (&runs)[2])
    {
        for (const double d : runs)
            if (!std::isnan(d))
                FFourth[down] = std::max(FFourth[down], std::fabs(d));
        if (!std::isnan(runs[0]) && !std::isnan(runs[1]))
            FFifth = std::max(FFifth, std::fabs(runs[1] - runs[0]));
    }
    // Interpolating down the columns at any point of a row, then across the
    // row through four such values.
    double Error() const
    {
        return CubicErrorPerFourthDifference * (FFourth[1] + CubicLebesgue * FFourth[0]);
    }
    // A fifth difference that matters: above what the engine's noise alone
    // (in the function's own unit) can make of it.
    bool Rough(double noise) const
    {
        return FFifth > std::max(FFourth[0], FFourth[1]) && CubicErrorPerFourthDifference * FFifth > noise;
    }

private:
    double FFourth[2] = {0, 0};
    double FFifth = 0;
};

// Blocks with nodes this near a pole may be interpolated on the sphere...
constexpr double PolewardLatitude = 45;
// ... when the plain bicubic would send more pixels than this back to the
// engine (working on the sphere costs a few arc tangents a pixel).
constexpr double SphereWorthCalls = 16;

void UnitVector(double lat, double lon, double& x, double& y, double& z)
{
    const double phi = lat * DegreeToRad, lambda = lon * DegreeToRad;
    x = std::cos(phi) * std::cos(lambda);
    y = std::cos(phi) * std::sin(lambda);
    z = std::sin(phi);
}

// The bound of one function over a block's stencil; false where an inner row
// or column has no run of five nodes with positions.
bool BoundOf(const double (&f)[StencilSize][StencilSize], const bool (&located)[StencilSize][StencilSize],
             TCubicBound& bound)
{
    for (int k = 1; k <= 4; ++k)
        for (int down = 0; down < 2; ++down) {
            double runs[2] = {NAN, NAN};
            for (int start = 0; start < 2; ++start) {
                bool run = true;
                for (int m = 0; m < 5; ++m)
                    run = run && (down ? located[start + m][k] : located[k][start + m]);
                if (run)
                    runs[start] = FourthDifference(down ? &f[start][k] : &f[k][start], down ? StencilSize : 1);
            }
            if (std::isnan(runs[0]) && std::isnan(runs[1]))
                return false;
            bound.Add(down, runs);
        }
    return true;
}

// The bicubic down the inner columns at one offset into the block.
void DownColumns(const double (&f)[StencilSize][StencilSize], const TCubicWeights& v, double (&row)[4])
{
    for (int i = 0; i < 4; ++i)
        row[i] = v.W[0] * f[1][i + 1] + v.W[1] * f[2][i + 1] + v.W[2] * f[3][i + 1] + v.W[3] * f[4][i + 1];
}

double CubicAt(const double (&f)[StencilSize][StencilSize], const TCubicWeights& u, const TCubicWeights& v)
{
    double row[4];
    DownColumns(f, v, row);
    return u.Of(row);
}

// Half a unit in the last place of a float as large as `largest`, taken a
// little larger for the pixels between the nodes, which may reach the next
// power of two.
double HalfUlpUpTo(double largest)
{
    int exponent = 0;
    std::frexp(largest * 1.125 + 1.0 / 64, &exponent);
    return std::ldexp(1.0, exponent - 25);
}

double NearLon(double lon, double reference)
{
    while (lon - reference > 180)
        lon -= 360;
    while (lon - reference < -180)
        lon += 360;
    return lon;
}

const std::vector<TCubicWeights>& CubicTable()
{
    static const std::vector<TCubicWeights> table = [] {
        std::vector<TCubicWeights> t;
        for (std::int32_t k = 0; k < Step; ++k)
            t.emplace_back(double(k) / Step);
        return t;
    }();
    return table;
}

std::vector<TQuadraticWeights> QuadraticWeights(std::int32_t size)
{
    std::vector<TQuadraticWeights> t;
    for (std::int32_t k = 0; k < size; ++k)
        t.emplace_back(double(k) / size);
    return t;
}

// Weights for blocks of Step pixels and of each refined size below it.
const std::vector<TQuadraticWeights>& QuadraticTable(std::int32_t size)
{
    static const std::vector<TQuadraticWeights> whole = QuadraticWeights(Step), half = QuadraticWeights(Step / 2);
    return size == Step ? whole : half;
}

} // namespace

TBlockPainter::TBlockPainter(const TProductModel& model, const TCellColours& colours, TMapping& mapping,
                             TBitmap& view, TColourEntry background, const TViewLattice& lattice)
    : FModel(model), FColours(colours), FMapping(mapping), FView(view), FBackground(background), FLattice(lattice),
      FCells(model), FCellWidth(model.CellWidth()), FPolarNoise(StraysNearPoles(mapping.FKind) ? PolarNoise : 0)
{
}

void TBlockPainter::PaintBlockRow(std::int32_t blockRow)
{
    for (std::int32_t blockColumn = 0; blockColumn < FLattice.BlockColumns(); ++blockColumn) {
        if (PaintCubic(blockColumn, blockRow))
            continue;
        const std::int32_t x0 = blockColumn * Step, y0 = blockRow * Step;
        TNode nodes[3][3];
        for (std::int32_t j = 0; j < 3; ++j)
            for (std::int32_t i = 0; i < 3; ++i)
                nodes[j][i] = i % 2 == 0 && j % 2 == 0
                                  ? FLattice.At(blockColumn + i / 2, blockRow + j / 2)
                                  : EnginePosition(FMapping, x0 + i * Step / 2, y0 + j * Step / 2);
        Refine(x0, y0, Step, nodes);
    }
}

bool TBlockPainter::PaintCubic(std::int32_t blockColumn, std::int32_t blockRow)
{
    const TNode& first = FLattice.At(blockColumn, blockRow);
    if (!first.Located)
        return false;
    TStencil stencil;
    bool wide = false;
    double polewards = 0;
    for (int j = 0; j < StencilSize; ++j)
        for (int i = 0; i < StencilSize; ++i) {
            const TNode& node = FLattice.At(blockColumn - 2 + i, blockRow - 2 + j);
            stencil.Located[j][i] = node.Located;
            stencil.Lat[j][i] = node.Lat;
            stencil.Lon[j][i] = NearLon(node.Lon, first.Lon);
            const bool inner = i >= 1 && i <= 4 && j >= 1 && j <= 4;
            if (!inner)
                continue;
            if (!node.Located)
                return false;
            wide = wide || std::fabs(stencil.Lon[j][i] - first.Lon) >= WidestSpread;
            polewards = std::max(polewards, std::fabs(node.Lat));
            stencil.Largest.Add(node);
        }
    const std::int32_t x0 = blockColumn * Step, y0 = blockRow * Step;
    const TNode probe = EnginePosition(FMapping, x0 + Step / 2, y0 + Step / 2);
    if (!probe.Located)
        return false;
    stencil.Largest.Add(probe);

    TCellMargin margin;
    const bool plain = !wide && PlainBound(stencil, probe, margin);
    // Near a pole the longitude turns fast and a cubic in it errs widely;
    // the position as a point on the unit sphere stays smooth there.
    if (polewards >= PolewardLatitude && (!plain || FallbackShare(margin) * Step * Step > SphereWorthCalls) &&
        PaintOnSphere(x0, y0, stencil, probe))
        return true;
    if (!plain)
        return false;
    PaintPlain(x0, y0, stencil, margin);
    return true;
}

bool TBlockPainter::PlainBound(const TStencil& stencil, const TNode& probe, TCellMargin& margin) const
{
    TCubicBound latBound, lonBound;
    if (!BoundOf(stencil.Lat, stencil.Located, latBound) || !BoundOf(stencil.Lon, stencil.Located, lonBound) ||
        latBound.Rough(EngineNoise) || lonBound.Rough(EngineNoise))
        return false;
    const TCubicWeights& middle = CubicTable()[Step / 2];
    const double lat = CubicAt(stencil.Lat, middle, middle), lon = CubicAt(stencil.Lon, middle, middle);
    const double latError = std::max(EstimateAllowance * latBound.Error(), ProbeAllowance * std::fabs(lat - probe.Lat));
    const double lonError =
        std::max(EstimateAllowance * lonBound.Error(), ProbeAllowance * std::fabs(lon - NearLon(probe.Lon, lon)));
    if (!(latError <= LargestErrorInCells * FCells.CellHeight() && lonError <= LargestErrorInCells * FCells.CellWidth()))
        return false;
    margin = MarginFor(latError, lonError, stencil.Largest);
    return true;
}

void TBlockPainter::PaintPlain(std::int32_t x0, std::int32_t y0, const TStencil& stencil, const TCellMargin& margin)
{
    const auto& weights = CubicTable();
    const std::int32_t x1 = std::min(x0 + Step, FView.Width()), y1 = std::min(y0 + Step, FView.Height());
    for (std::int32_t y = y0; y < y1; ++y) {
        double rowLat[4], rowLon[4];
        DownColumns(stencil.Lat, weights[std::size_t(y - y0)], rowLat);
        DownColumns(stencil.Lon, weights[std::size_t(y - y0)], rowLon);
        for (std::int32_t x = x0; x < x1; ++x) {
            const TCubicWeights& u = weights[std::size_t(x - x0)];
            PaintPosition(x, y, u.Of(rowLat), u.Of(rowLon), margin);
        }
    }
    ColourPending();
}

// The bicubic through the nodes' unit vectors errs by at most `error` (a
// length); the direction of the interpolated vector then errs by at most
// error / (its length - error), its longitude by at most error / (the length
// of its equatorial part - error).
bool TBlockPainter::PaintOnSphere(std::int32_t x0, std::int32_t y0, const TStencil& stencil, const TNode& probe)
{
    double axes[3][StencilSize][StencilSize];
    for (int j = 0; j < StencilSize; ++j)
        for (int i = 0; i < StencilSize; ++i)
            UnitVector(stencil.Lat[j][i], stencil.Lon[j][i], axes[0][j][i], axes[1][j][i], axes[2][j][i]);
    double probeAxes[3];
    UnitVector(probe.Lat, probe.Lon, probeAxes[0], probeAxes[1], probeAxes[2]);
    const TCubicWeights& middle = CubicTable()[Step / 2];
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        TCubicBound bound;
        if (!BoundOf(axes[a], stencil.Located, bound) || bound.Rough(EngineNoise * DegreeToRad))
            return false;
        const double miss = std::fabs(CubicAt(axes[a], middle, middle) - probeAxes[a]);
        const double e = std::max(EstimateAllowance * bound.Error(), ProbeAllowance * miss);
        squared += e * e;
    }
    const double error = std::sqrt(squared);
    if (!(error * RadToDegree <= LargestErrorInCells * std::min(FCells.CellHeight(), FCells.CellWidth())))
        return false;

    const TCellMargin rounding = RoundingMargin(stencil.Largest);
    const auto& weights = CubicTable();
    const std::int32_t x1 = std::min(x0 + Step, FView.Width()), y1 = std::min(y0 + Step, FView.Height());
    for (std::int32_t y = y0; y < y1; ++y) {
        double rows[3][4];
        for (int a = 0; a < 3; ++a)
            DownColumns(axes[a], weights[std::size_t(y - y0)], rows[a]);
        for (std::int32_t x = x0; x < x1; ++x) {
            const TCubicWeights& u = weights[std::size_t(x - x0)];
            const double vx = u.Of(rows[0]), vy = u.Of(rows[1]), vz = u.Of(rows[2]);
            // Near unit length: no overflow for hypot to guard against.
            const double equatorial = std::sqrt(vx * vx + vy * vy), length = std::sqrt(vx * vx + vy * vy + vz * vz);
            if (!(equatorial > 2 * error)) {
                Exact(x, y);
                continue;
            }
            // The cosine of the latitude is the equatorial part over the
            // length, no less than the equatorial part less the error.
            const double stray = PolarStray(equatorial - error);
            const TCellMargin margin = FCells.Margin(error / (length - error) * RadToDegree + stray,
                                                     error / (equatorial - error) * RadToDegree + stray);
            PaintPosition(x, y, std::atan2(vz, equatorial) * RadToDegree, std::atan2(vy, vx) * RadToDegree,
                          {margin.Rows + rounding.Rows, margin.Columns + rounding.Columns});
        }
    }
    ColourPending();
    return true;
}

void TBlockPainter::Refine(std::int32_t x0, std::int32_t y0, std::int32_t size, const TNode (&nodes)[3][3])
{
    // Off the nodes, where the quadratic is least sure: the middle of each
    // quarter of the block (the middle node of that quarter once it is split).
    TNode probes[2][2];
    int located = 0;
    for (const auto& row : nodes)
        for (const TNode& node : row)
            located += node.Located;
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a)
            located += (probes[b][a] = EnginePosition(FMapping, x0 + size / 4 + a * size / 2, y0 + size / 4 + b * size / 2)).Located;
    // None of thirteen positions at most eight pixels apart: the maps' edges
    // are smooth curves, which cannot pass between them.
    if (located == 0)
        return Fill(x0, y0, size, false);
    if (located == 13 && TryQuadratic(x0, y0, size, nodes, probes))
        return;
    if (size <= SmallestRefined)
        return Fill(x0, y0, size, true);

    // Split into quarters over nodes at half the spacing.
    TNode fine[5][5];
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            if (i % 2 == 0 && j % 2 == 0)
                fine[j][i] = nodes[j / 2][i / 2];
            else if (i % 2 == 1 && j % 2 == 1)
                fine[j][i] = probes[j / 2][i / 2];
            else
                fine[j][i] = EnginePosition(FMapping, x0 + i * size / 4, y0 + j * size / 4);
        }
    const std::int32_t half = size / 2;
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
            if (x0 + a * half >= FView.Width() || y0 + b * half >= FView.Height())
                continue;
            TNode quarter[3][3];
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    quarter[j][i] = fine[2 * b + j][2 * a + i];
            Refine(x0 + a * half, y0 + b * half, half, quarter);
        }
}

bool TBlockPainter::TryQuadratic(std::int32_t x0, std::int32_t y0, std::int32_t size, const TNode (&nodes)[3][3],
                                 const TNode (&probes)[2][2])
{
    double lat[3][3], lon[3][3];
    const double reference = nodes[0][0].Lon;
    TLargest largest;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            largest.Add(nodes[j][i]);
            lat[j][i] = nodes[j][i].Lat;
            lon[j][i] = NearLon(nodes[j][i].Lon, reference);
            if (std::fabs(lon[j][i] - reference) >= WidestSpread)
                return false;
        }
    const auto& weights = QuadraticTable(size);
    double latMiss = 0, lonMiss = 0;
    for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
            const TQuadraticWeights& u = weights[std::size_t(size / 4 + a * size / 2)];
            const TQuadraticWeights& v = weights[std::size_t(size / 4 + b * size / 2)];
            const double la = v.Of(u.Of(lat[0]), u.Of(lat[1]), u.Of(lat[2]));
            const double lo = v.Of(u.Of(lon[0]), u.Of(lon[1]), u.Of(lon[2]));
            largest.Add(probes[b][a]);
            latMiss = std::max(latMiss, std::fabs(la - probes[b][a].Lat));
            lonMiss = std::max(lonMiss, std::fabs(lo - NearLon(probes[b][a].Lon, lo)));
        }
    const double latError = ProbeAllowance * latMiss, lonError = ProbeAllowance * lonMiss;
    if (!(latError <= LargestErrorInCells * FCells.CellHeight() && lonError <= LargestErrorInCells * FCells.CellWidth()))
        return false;
    const TCellMargin margin = MarginFor(latError, lonError, largest);
    // Splitting pays when the engine calls it saves on pixels near cells'
    // edges outnumber the calls it takes.
    if (size > SmallestRefined) {
        const TCellMargin split = MarginFor(SplitErrorRatio * latError, SplitErrorRatio * lonError, largest);
        if (double(size) * size * (FallbackShare(margin) - FallbackShare(split)) > SplitCalls)
            return false;
    }
    PaintQuadratic(x0, y0, size, lat, lon, margin);
    return true;
}

void TBlockPainter::PaintQuadratic(std::int32_t x0, std::int32_t y0, std::int32_t size, const double (&lat)[3][3],
                                   const double (&lon)[3][3], const TCellMargin& margin)
{
    const auto& weights = QuadraticTable(size);
    const std::int32_t x1 = std::min(x0 + size, FView.Width()), y1 = std::min(y0 + size, FView.Height());
    for (std::int32_t y = y0; y < y1; ++y) {
        const TQuadraticWeights& v = weights[std::size_t(y - y0)];
        double rowLat[3], rowLon[3];
        for (int i = 0; i < 3; ++i) {
            rowLat[i] = v.Of(lat[0][i], lat[1][i], lat[2][i]);
            rowLon[i] = v.Of(lon[0][i], lon[1][i], lon[2][i]);
        }
        for (std::int32_t x = x0; x < x1; ++x) {
            const TQuadraticWeights& u = weights[std::size_t(x - x0)];
            PaintPosition(x, y, u.Of(rowLat), u.Of(rowLon), margin);
        }
    }
    ColourPending();
}

TCellMargin TBlockPainter::MarginFor(double latError, double lonError, const TLargest& largest) const
{
    const double stray = PolarStray(std::cos(largest.Lat * DegreeToRad));
    const TCellMargin rounding = RoundingMargin(largest);
    const TCellMargin margin = FCells.Margin(latError + stray, lonError + stray);
    return {margin.Rows + rounding.Rows, margin.Columns + rounding.Columns};
}

double TBlockPainter::PolarStray(double cosLat) const
{
    if (FPolarNoise == 0)
        return 0;
    return cosLat > 0 ? FPolarNoise / cosLat * RadToDegree : HUGE_VAL;
}

TCellMargin TBlockPainter::RoundingMargin(const TLargest& largest) const
{
    return FCells.Margin(EngineNoise + RoundingSpread * HalfUlpUpTo(largest.Lat),
                         EngineNoise + RoundingSpread * HalfUlpUpTo(largest.Lon));
}

// The share of positions that a margin sends back to the engine: those
// within it of either edge of their row or of their column.
double TBlockPainter::FallbackShare(const TCellMargin& margin) const
{
    return std::min(1.0, 2 * margin.Rows + 2 * margin.Columns);
}

void TBlockPainter::PaintPosition(std::int32_t x, std::int32_t y, double lat, double lon, const TCellMargin& margin)
{
    std::int32_t row = 0, column = 0;
    if (!FCells.Locate(lat, lon, margin, row, column))
        return Exact(x, y);
    if (row < 0)
        return Put(x, y, FBackground);
    // The cells a block reads lie far apart in the model; asking for each
    // early lets the memory fetch them side by side before they are coloured.
    __builtin_prefetch(FModel.Cells + (std::size_t(row) * std::size_t(FModel.Columns) + std::size_t(column)) * FCellWidth);
    FPending[FPendingCount++] = {x, y, row, column};
}

void TBlockPainter::ColourPending()
{
    for (std::size_t k = 0; k < FPendingCount; ++k) {
        const TPendingPixel& p = FPending[k];
        Put(p.X, p.Y, CellColour(FModel, FColours, p.Row, p.Column));
    }
    FPendingCount = 0;
}

// The pixel as the engine and the model see it.
void TBlockPainter::Exact(std::int32_t x, std::int32_t y)
{
    const TNode node = EnginePosition(FMapping, x, y);
    std::int32_t row = -1, column = 0;
    // The double-precision search agrees with the model's own away from the
    // cells' edges; on an edge the model decides.
    if (node.Located && !FCells.Locate(node.Lat, node.Lon, FCells.Margin(EdgeMargin, EdgeMargin), row, column) &&
        !FModel.CellAt(node.Lat, node.Lon, row, column))
        row = -1;
    Put(x, y, node.Located && row >= 0 ? CellColour(FModel, FColours, row, column) : FBackground);
}

void TBlockPainter::Fill(std::int32_t x0, std::int32_t y0, std::int32_t size, bool exact)
{
    const std::int32_t x1 = std::min(x0 + size, FView.Width()), y1 = std::min(y0 + size, FView.Height());
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) {
            if (exact)
                Exact(x, y);
            else
                Put(x, y, FBackground);
        }
}

void TBlockPainter::Put(std::int32_t x, std::int32_t y, const TColourEntry& colour)
{
    std::memcpy(FView.ScanLine(y) + 3 * std::size_t(x), &colour, 3);
}

} // namespace quorin
