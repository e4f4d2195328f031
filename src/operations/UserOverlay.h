// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>
#include <string>

namespace quorin {

class TCartogList;

// Reads a line file of the person's own (a GPX track, a text line file, a
// shoreline file, a boundary file) to be drawn over a product. Raises
// EProductFile "Cannot draw the lines of FILE" with the reason when the file
// cannot be read or yields no line at all.
std::shared_ptr<const TCartogList> LoadUserOverlay(const std::string& fileName);

} // namespace quorin
