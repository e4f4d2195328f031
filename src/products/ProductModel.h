// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorin {

// How the cells are stored: as the raw layout holds them (big-endian 2-byte
// colour indices or 4-byte floats, read in place from the mapped file), or
// as native floats with every missing cell already NaN (what the netCDF
// reader leaves after unpacking).
enum class TCellType : std::uint8_t { Index16BE, Float32BE, Float32 };

// The index products write this index over land and wherever nothing was
// measured. It is missing in every value, count and read-out; only the
// picture keeps drawing it in the scale's colour for it.
constexpr std::uint16_t MissingIndex = 65535;
constexpr bool IsMissingIndex(std::uint16_t index) { return index == MissingIndex; }

// How values become colours: the fixed chlorophyll scale, or the same hue
// ramp stretched over the display range, linearly or logarithmically.
enum class TValueScale : std::uint8_t { Chlorophyll, Linear, Logarithmic };

// The outer edges of the grid in degrees: row 0 touches North, column 0
// touches West. Longitudes run from West eastwards to East (East > West).
struct TGeoExtent {
    double North = 90;
    double South = -90;
    double West = -180;
    double East = 180;
};

// What a reader learnt of its float cells while it wrote them, so that the
// statistics need not read them all again: the counts, the range and the
// sum of the valid (not NaN) cells. Known only when the reader filled it.
struct TCellSummary {
    bool Known = false;
    std::uint64_t Valid = 0;
    std::uint64_t Missing = 0;
    long double Sum = 0;
    float Min = 0;
    float Max = 0;
};

// The band shown of a variable stacked on a third axis (reflectances on
// a wavelength axis): which one, of how many, and the axis's values.
struct TProductBands {
    std::int32_t Shown = 0; // 1-based; 0 for a variable of one grid
    std::int32_t Count = 0;
    std::string Axis;       // the third dimension's name ("wavelength")
    // The wavelength of each band in nm, in the file's order; empty for an
    // axis that gives none (its bands are then picked by number).
    std::vector<double> Wavelengths;
    bool ByDefault = false; // picked without being asked
};

// One product as data: the grid, where it lies, what it measures and its
// cells, kept as the file holds them. Free of any window or colour table;
// readers fill it, views draw it.
class TProductModel {
public:
    std::string FileName; // the file actually read (the twin of a .bz2)
    std::string Format;   // "raw L3m", "netCDF-4", "netCDF classic", ...

    std::int32_t Rows = 0;
    std::int32_t Columns = 0;
    std::uint8_t ProductGrid = 0; // 0 other, 1 the 4320 x 8640 grid, 2 the 2160 x 4320 grid
    TGeoExtent Extent;

    std::string Variable; // "chlor_a"
    // Every variable of the file that can be shown on this grid, the one
    // shown among them, in the file's order; empty for a format of one.
    std::vector<std::string> Variables;
    TProductBands Bands;
    std::string LongName;
    std::string Units;    // "mg m^-3"
    std::string TimeStart; // as the file writes it; empty when not given
    std::string TimeEnd;

    TValueScale Scale = TValueScale::Chlorophyll;
    float DisplayMin = 0.01f;
    float DisplayMax = 60.0f;

    TCellType CellType = TCellType::Float32;
    // Raw float cells holding this value are missing (native float cells
    // carry NaN instead).
    float FillValue = -32767.0f;

    // Row 0 first, each row from column 0 on, no padding; null when the
    // file's cells could not be taken (wrong marker, cut short, no grid).
    const std::uint8_t* Cells = nullptr;
    // Keeps the cells alive: the mapped file or the decoded array.
    std::shared_ptr<const void> CellOwner;
    TCellSummary Summary;

    bool HasCells() const { return Cells != nullptr && Rows > 0 && Columns > 0; }
    std::size_t CellWidth() const { return CellType == TCellType::Index16BE ? 2 : 4; }
    std::size_t CellCount() const { return std::size_t(Rows) * std::size_t(Columns); }

    // The stored 2-byte index of an index cell.
    std::uint16_t IndexAt(std::int32_t row, std::int32_t column) const
    {
        const std::uint8_t* p = Cells + (std::size_t(row) * std::size_t(Columns) + std::size_t(column)) * 2;
        return std::uint16_t((unsigned(p[0]) << 8) | p[1]);
    }
    // The geophysical value of a cell, NaN where it is missing.
    float ValueAt(std::int32_t row, std::int32_t column) const;
    bool IsMissing(float value) const { return std::isnan(value); }
    // Whether a cell holds no value: an index cell of MissingIndex, a raw
    // float cell of the fill value, a native NaN. What compares, sums or
    // averages cells asks this (or ValueAt, which agrees with it).
    bool IsMissingCell(std::int32_t row, std::int32_t column) const { return IsMissing(ValueAt(row, column)); }
    // Whether a raw float cell, read into machine order, is the fill value.
    bool IsFillValue(float stored) const { return stored == FillValue; }

    // The cell holding a position (nearest cell centre); false outside the
    // grid or without cells. Longitudes are taken modulo 360.
    bool CellAt(double lat, double lon, std::int32_t& row, std::int32_t& column) const;
    // The centre of a cell.
    void CellCentre(std::int32_t row, std::int32_t column, double& lat, double& lon) const;
};

using TProductModelPtr = std::shared_ptr<const TProductModel>;

} // namespace quorin
