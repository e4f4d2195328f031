#pragma once
#include "CommandLine.h"
#include "ProductReader.h"

#include <iosfwd>
#include <string>

namespace quorin {

// Loads a product as the window would and writes the resulting raster as a
// PNG, without a window or a display; with view options, the reprojected view
// instead. Messages go to `errors`; returns the process exit status: 0 on
// success.
int RenderProduct(const std::string& outputPng, const std::string& product, std::ostream& errors,
                  const TReadOptions& options = {}, const TRenderView& view = {});

} // namespace quorin
