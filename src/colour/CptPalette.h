// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// A colour table that cannot be used: unreadable, or damaged at a line
// ("palette.cpt:7: ..."). A file that cannot be read carries the system's
// reason nested inside it.
class EPaletteFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One z-slice of a colour table: values from Low up to High take the
// colours from LowColour to HighColour, linearly in between; High itself
// belongs to the next slice, if there is one.
struct TCptSlice {
    float Low = 0;
    float High = 0;
    TColourEntry LowColour;
    TColourEntry HighColour;
};

// A colour table in the CPT text format: contiguous z-slices of RGB colours
// in rising order of data value, and the colours for values below the first
// slice (B), above the last (F) and for missing values (N) when the table
// gives them.
class TCptPalette {
public:
    std::vector<TCptSlice> Slices; // never empty in a parsed table
    std::optional<TColourEntry> Below;
    std::optional<TColourEntry> Above;
    std::optional<TColourEntry> Missing;

    float Low() const { return Slices.front().Low; }
    float High() const { return Slices.back().High; }
    // The table's colour at a data value, clamped to the table's range.
    TColourEntry ColourAt(float z) const;
};

// Parses a table's text; `name` (the file's name) starts every complaint,
// with the line number: "name:LINE: what is wrong". Raises EPaletteFile.
TCptPalette ParseCptPalette(std::string_view text, const std::string& name);

// Reads and parses a table file. Raises EPaletteFile.
TCptPalette ReadCptPalette(const std::string& path);

} // namespace quorin
