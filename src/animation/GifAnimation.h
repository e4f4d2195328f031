// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AnimationWriter.h"

namespace quorin {

// A looping GIF, each frame with its own colour table; settings checked.
std::unique_ptr<TAnimationWriter> OpenGifAnimation(const std::string& path, const TAnimationSettings& settings);

} // namespace quorin
