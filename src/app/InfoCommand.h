// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"
#include "ProductReader.h"

#include <iosfwd>
#include <string>

namespace quorin {

extern const TCommand InfoCommandEntry;

// `quorin --info`: reads a product (a .bz2 through its twin) without drawing
// it and writes what a person asks first about it: format, variable and
// units, grid and extent, time coverage, the counts of valid and missing
// cells and the range of the valid values. Returns the exit status: 0, or 1
// with the message on `errors`.
int ProductInfo(const std::string& product, std::ostream& out, std::ostream& errors, const TReadOptions& options = {});

} // namespace quorin
