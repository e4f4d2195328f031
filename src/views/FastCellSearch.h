// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductModel.h"

#include <cmath>
#include <cstdint>

namespace quorin {

// How close (in cells) a position may come to a cell's edge before the
// fast search refuses it: one distance across rows, one across columns.
struct TCellMargin {
    double Rows = 0, Columns = 0;
};

// The cell of a position, found in double precision; refuses (false) when
// the position lies within the margin of a cell's edge, where only the
// model's own long double CellAt decides. A position off the grid is found
// as row -1.
class TFastCellSearch {
public:
    explicit TFastCellSearch(const TProductModel& model)
        : FNorth(model.Extent.North), FWest(model.Extent.West),
          FCellHeight((model.Extent.North - model.Extent.South) / model.Rows),
          FCellWidth((model.Extent.East - model.Extent.West) / model.Columns), FRowsPerDegree(1 / FCellHeight),
          FColumnsPerDegree(1 / FCellWidth), FRows(model.Rows), FColumns(model.Columns)
    {
    }
    double CellHeight() const { return FCellHeight; }
    double CellWidth() const { return FCellWidth; }
    // A margin of `lat` and `lon` degrees in cells.
    TCellMargin Margin(double lat, double lon) const { return {lat * FRowsPerDegree, lon * FColumnsPerDegree}; }

    bool Locate(double lat, double lon, const TCellMargin& margin, std::int32_t& row, std::int32_t& column) const
    {
        const double fr = (FNorth - lat) * FRowsPerDegree;
        double east = lon - FWest;
        east -= 360.0 * std::floor(east * (1.0 / 360.0));
        const double fc = east * FColumnsPerDegree;
        const double r = std::floor(fr), c = std::floor(fc);
        if (fr - r < margin.Rows || r + 1 - fr < margin.Rows || fc - c < margin.Columns ||
            c + 1 - fc < margin.Columns)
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
    double FNorth, FWest, FCellHeight, FCellWidth, FRowsPerDegree, FColumnsPerDegree;
    std::int32_t FRows, FColumns;
};

} // namespace quorin
