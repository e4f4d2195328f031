// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "Colour.h"

#include <string>

namespace quorin {

// A font description: family name, size in points and colour. The canvas
// copies it to and from a separate font object.
class TFont {
public:
    // The family every canvas starts with; installed with the program's
    // dependencies so that text looks the same on every machine.
    static const char* const DefaultName;
    static constexpr int DefaultSize = 8;

    std::string Name = DefaultName;
    int Size = DefaultSize;
    TColor Color = clBlack;

    void Assign(const TFont& other) { *this = other; }
    friend bool operator==(const TFont&, const TFont&) = default;
};

} // namespace quorin
