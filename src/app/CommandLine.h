#pragma once
#include "ProductReader.h"
#include "ViewPresets.h"

#include <string>
#include <vector>

namespace quorin {

// The view --render draws. Without any of its options, the product's own
// grid at 1:1 as the window loads it.
struct TRenderView {
    TViewSpec Spec;             // --projection NAME, --centre LON,LAT, --span DEGREES
    std::int32_t Width = 1920;  // --size WIDTHxHEIGHT
    std::int32_t Height = 1080;
    bool Graticule = false;     // --graticule
    bool Reprojected = false;   // a projection, centre, span or size was asked for
    // The native view: no projection but the equirectangular one, and no
    // centre, span or size.
    bool Native() const { return !Reprojected; }
};

// What the program was asked to do, parsed from its arguments.
struct TCommandLine {
    enum class TMode { Window, Render, Info, Help, Version };
    TMode Mode = TMode::Window;
    std::string Output;  // --render's PNG
    std::string Product; // the product to open, render or describe
    TReadOptions Read;   // --variable NAME
    TRenderView View;    // the view options of --render
    std::string Error;   // why the arguments make no sense; "" when they do
};

// `arguments` without the program name. Options of --render and --info may
// stand anywhere after the command word; exactly the positional arguments
// each command takes must remain.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace quorin
