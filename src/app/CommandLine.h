#pragma once
#include "ProductReader.h"

#include <string>
#include <vector>

namespace quorin {

// What the program was asked to do, parsed from its arguments.
struct TCommandLine {
    enum class TMode { Window, Render, Info, Help, Version };
    TMode Mode = TMode::Window;
    std::string Output;  // --render's PNG
    std::string Product; // the product to open, render or describe
    TReadOptions Read;   // --variable NAME
    std::string Error;   // why the arguments make no sense; "" when they do
};

// `arguments` without the program name. Options of --render and --info may
// stand anywhere after the command word; exactly the positional arguments
// each command takes must remain.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

} // namespace quorin
