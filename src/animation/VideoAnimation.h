// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "AnimationWriter.h"

namespace quorin {

enum class TVideoCodec {
    VP9,  // in WebM
    H264, // in MP4
};

// A constant-rate video in 4:2:0; settings checked (even sizes).
std::unique_ptr<TAnimationWriter> OpenVideoAnimation(const std::string& path, const TAnimationSettings& settings,
                                                     TVideoCodec codec);

} // namespace quorin
