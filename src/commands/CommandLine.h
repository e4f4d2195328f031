// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "CompositeAccumulator.h"
#include "ProductComparison.h"
#include "ProductReader.h"
#include "RegionStatistics.h"
#include "NumberParsing.h"
#include "RenderRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace quorin {

struct TCommand;

// What the program was asked to do, parsed from its arguments.
struct TCommandLine {
    enum class TMode { Window, Command, Help, Version };
    TMode Mode = TMode::Window;
    const TCommand* Command = nullptr; // with TMode::Command
    std::vector<std::string> Positional; // the command's, in order
    std::string Output;  // --render's PNG
    std::string Product; // the product to open, render or describe
    TReadOptions Read;   // --variable NAME
    TRenderRequest View; // the view options
    std::vector<std::string> Overlays; // --overlay FILE, in order
    std::string Compare; // --compare OTHER: the product set against PRODUCT
    // --operation OP; without it the variable's own (DefaultComparison).
    std::optional<TComparison> Operation;
    int FramesPerSecond = 10; // --fps N, 1 to 30
    // --region WEST,SOUTH,EAST,NORTH: the box --info also describes.
    std::optional<TGeoRegion> Region;
    // --method NAME: how --composite reduces the products.
    std::optional<TCompositeMethod> Method;
    // --rgb: --export writes the picture as drawn, not the values.
    bool Rgb = false;
    std::string Error;   // why the arguments make no sense; "" when they do
    // Options that make sense but will have no effect, one line each
    // ("--span has no effect in the Mercator view"); the command writes
    // them to standard error and goes on.
    std::vector<std::string> Warnings;
};

// `arguments` without the program name. A command's options may stand
// anywhere after its word; exactly the positional arguments it takes must
// remain. The first positional argument names the output of a command whose
// first one is "OUT...", the last the product.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// WEST,SOUTH,EAST,NORTH in degrees: four numbers, longitudes within
// -180..360, latitudes within -90..90, SOUTH not above NORTH. WEST above
// EAST is a box across the antimeridian.
bool ParseRegion(const std::string& text, TGeoRegion& region);

} // namespace quorin
