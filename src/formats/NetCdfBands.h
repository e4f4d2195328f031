// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "BandChoice.h"
#include "ProductModel.h"

#include <string>

namespace quorin {

class TNetCdfFile;
struct TGridVariable;

// Picks the band of a stacked variable that `choice` asks for (see
// PickBand) into grid.Band, and describes the bands for the model. The
// wavelengths come from the axis's coordinate variable when the axis is
// one of wavelengths (named so, or its values in nm). A variable of one
// grid has no bands: the choice is not looked at and Shown stays 0.
// Raises EProductFile as PickBand does.
TProductBands ChooseBand(const TNetCdfFile& file, TGridVariable& grid, const TBandChoice& choice, const std::string& fileName);

} // namespace quorin
