// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ScaleChoice.h"

#include <string>

namespace quorin {

// A colour scale choice as the person writes it and the settings keep it:
// each part empty where the product's own applies.
struct TScaleChoiceText {
    std::string Min;     // a number, with Max
    std::string Max;
    std::string Scale;   // "log" or "linear"
    std::string Palette; // a CPT file
};

// The choice the texts stand for, its palette read; "" and `choice` filled
// when they make sense, else why not. Raises EPaletteFile for a palette
// file that cannot be read or is damaged.
std::string ParseScaleChoice(const TScaleChoiceText& text, TScaleChoice& choice);

// The texts of a choice, numbers written with '.' whatever the locale.
TScaleChoiceText ScaleChoiceTextOf(const TScaleChoice& choice);

} // namespace quorin
