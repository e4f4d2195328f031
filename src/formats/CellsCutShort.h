// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ProductReader.h"

namespace quorin {

// True when the model's cells lie in a mapped file that has shrunk since it
// was read: from then on they read as zeros, not as the product.
bool CellsCutShort(const TProductModel& model);

// For a reader of the cells once it is done with them (a painter, the
// statistics): when the file was cut short meanwhile, drops the cells from
// the model and gives the result the notice of a product cut short. True
// when it did; what was drawn or counted from the cells is then void.
bool DropCellsCutShort(TReadResult& read);

} // namespace quorin
