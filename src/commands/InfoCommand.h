// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"
#include "RegionFiguresText.h"
#include "ProductComparison.h"
#include "ProductReader.h"
#include "RegionStatistics.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace quorin {

extern const TCommand InfoCommandEntry;

// What --info sets the product against: nothing when Other is empty.
struct TInfoComparison {
    std::string Other;                    // --compare OTHER
    std::optional<TComparison> Operation; // --operation OP; else the variable's own
};

// `quorin --info`: reads a product (a .bz2 through its twin) without drawing
// it and writes what a person asks first about it: format, variable and
// units, grid and extent, time coverage, the counts of valid and missing
// cells and the range of the valid values; with another product to compare
// with, then the figures of the comparison; with a region, then the
// figures of the cells whose centres lie in it. Returns the exit status: 0, or
// 1 with the message on `errors` (and nothing on `out`).
int ProductInfo(const std::string& product, std::ostream& out, std::ostream& errors, const TReadOptions& options = {},
                const TInfoComparison& comparison = {}, const std::optional<TGeoRegion>& region = std::nullopt);

} // namespace quorin
