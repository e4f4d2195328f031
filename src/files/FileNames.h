// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <string>

namespace quorin {

// The name part of a path: everything after its last "/".
std::string FileNamePart(const std::string& path);
// The last extension of the name part with its dot ("" when there is none).
std::string ExtensionOf(const std::string& path);
// The path with its last extension replaced (or the extension appended).
std::string ChangeExtension(const std::string& path, const std::string& extension);
std::string UpperCaseAscii(std::string text);

// A short, stable stand-in for a name too long to be spelt out in full:
// `digits` hexadecimal digits of its 64-bit FNV-1a hash.
std::string NameHash(const std::string& name, int digits);

// The first `limit` bytes of a name, not cutting a UTF-8 character in two.
std::string CutName(const std::string& name, std::size_t limit);

} // namespace quorin
