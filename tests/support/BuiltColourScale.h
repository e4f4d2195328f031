// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ColourScale.h"

#include <memory>

// The colour tables are large and the same every time: one built scale
// serves a whole test program.
inline const quorin::TColourScale& BuiltColourScale()
{
    static const std::unique_ptr<quorin::TColourScale> scale = [] {
        auto s = std::make_unique<quorin::TColourScale>();
        s->Build();
        return s;
    }();
    return *scale;
}
