// SPDX-License-Identifier: GPL-3.0-or-later
#include "ViewLattice.h"

#include "ViewPresets.h"
#include "ZelMapping.h"

#include <cmath>

namespace quorin {

TNode EnginePosition(TMapping& mapping, std::int32_t x, std::int32_t y)
{
    float lon = 0, lat = 0;
    TNode node;
    // The world test comes first and spares the engine call where it fails; Lon and Lat mean
    // nothing unless Located is true.
    node.Located = WithinWorldOnce(mapping, x, y) && mapping.PixelToGeo(x, y, lon, lat) && std::isfinite(lon) &&
                   std::isfinite(lat);
    node.Lon = lon;
    node.Lat = lat;
    return node;
}

// A width of 100 gives (100 + 15) / 16 = 7 blocks and 7 + 1 + 4 = 12 node columns.
TViewLattice::TViewLattice(std::int32_t width, std::int32_t height)
    : FBlockColumns((width + Step - 1) / Step), FBlockRows((height + Step - 1) / Step),
      FNodeColumns(FBlockColumns + 1 + 2 * Apron), FNodeRows(FBlockRows + 1 + 2 * Apron),
      FNodes(std::size_t(FNodeColumns) * std::size_t(FNodeRows))
{
}

void TViewLattice::FillRow(TMapping& mapping, std::int32_t nodeRow)
{
    // Node row 0 lies at y = -32, above the view. Each call writes only its own row, so threads
    // need no lock.
    const std::int32_t y = (nodeRow - Apron) * Step;
    TNode* node = &FNodes[std::size_t(nodeRow) * std::size_t(FNodeColumns)];
    for (std::int32_t n = 0; n < FNodeColumns; ++n)
        node[n] = EnginePosition(mapping, (n - Apron) * Step, y);
}

} // namespace quorin
