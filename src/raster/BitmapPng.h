// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

class TBitmap;

// Writes the bitmap as a PNG file whole or not at all; false for an empty
// bitmap, EFileNotWritten with the system's reason when it cannot be written.
bool SaveBitmapPng(const TBitmap& bitmap, const std::string& path);

} // namespace quorin
