// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ScaleChoiceText.h"

#include <string>

namespace quorin {

// The person's own colour scale of each variable, kept in the settings
// under the variable's name, so that a product of that variable opens in it
// in later runs too. An empty text: none kept.
TScaleChoiceText SavedScaleText(const std::string& variable);
// An empty choice forgets the variable's scale.
void SaveScale(const std::string& variable, const TScaleChoice& choice);

} // namespace quorin
