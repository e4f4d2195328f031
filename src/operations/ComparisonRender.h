// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RenderRequest.h"
#include "ComparisonModel.h"
#include "ProductComparison.h"
#include "ProductReader.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// The scale a change is drawn in: what the person chose (its palette file
// already read), the rest the comparison's own: its range around no change,
// its measure, the diverging colours.
TScaleChoice ComparisonScale(const TScaleChoice& chosen, const TChangeRange& range);

// `quorin --render OUT.png --compare OTHER [--operation OP] [VIEW OPTIONS]
// PRODUCT`: the change from OTHER to PRODUCT cell by cell (on the coarser
// grid of the two) drawn on a diverging scale, white where nothing changed,
// as --render draws a product: the same views, lines and legend, the legend
// naming the operation and its units. Cells missing in either product are
// missing. Without a range of the person's, the scale is symmetric around
// no change and holds 98 % of the compared cells. Returns the exit status.
int RenderComparison(const std::string& outputPng, const std::string& product, const std::string& other,
                     std::optional<TComparison> operation, std::ostream& errors, const TReadOptions& options,
                     const TRenderRequest& view, const std::vector<std::string>& overlays);

} // namespace quorin
