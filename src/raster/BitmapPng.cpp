// SPDX-License-Identifier: GPL-3.0-or-later
#include "BitmapPng.h"

#include "PngEncoder.h"

namespace quorin {

// Hands the bitmap and path to the PNG encoder's WritePng unchanged.
bool SaveBitmapPng(const TBitmap& bitmap, const std::string& path)
{
    return WritePng(bitmap, path);
}

} // namespace quorin
