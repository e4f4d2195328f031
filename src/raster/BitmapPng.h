#pragma once
#include <string>

namespace quorin {

class TBitmap;

// Writes the bitmap as a PNG file; false when it cannot be written.
bool SaveBitmapPng(const TBitmap& bitmap, const std::string& path);

} // namespace quorin
