// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace quorin {

// The name part of a path: everything after its last "/".
std::string FileNamePart(const std::string& path);
// The last extension of the name part with its dot ("" when there is none).
std::string ExtensionOf(const std::string& path);
// The path with its last extension replaced (or the extension appended).
std::string ChangeExtension(const std::string& path, const std::string& extension);
std::string UpperCaseAscii(std::string text);

} // namespace quorin
