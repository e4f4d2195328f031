// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Command.h"
#include "CommandLine.h"
#include "ProductReader.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace quorin {

// `quorin --render OUT.png [VIEW OPTIONS] PRODUCT`.
extern const TCommand RenderCommandEntry;

// Opens a product as the window would and writes its native view as a PNG,
// without a window or a display; with view options, the reprojected view
// instead. `overlays` are line files drawn over it. Messages go to
// `errors`; returns the process exit status: 0 on success.
int RenderProduct(const std::string& outputPng, const std::string& product, std::ostream& errors,
                  const TReadOptions& options = {}, const TRenderRequest& view = {},
                  const std::vector<std::string>& overlays = {});

} // namespace quorin
