// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"

namespace quorin {

// quorin --composite OUT.nc --method NAME [--region W,S,E,N] FOLDER|PRODUCT...:
// many products of one grid and variable reduced cell by cell to one
// netCDF-4 product.
extern const TCommand CompositeCommandEntry;

} // namespace quorin
