// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>

namespace quorin {

// Every split of a path into folder, name, stem and extension goes through
// these, so that every part of the program agrees on where a name's
// extension starts: at the last dot of the name part (after the last "/"),
// unless that dot opens the name: ".hidden" is a hidden file without an
// extension, as is the folder's dot in "a.b/c". A name ending in a dot has
// an empty extension.

// The name part of a path: everything after its last "/".
std::string FileNamePart(const std::string& path);
// The folder of a path without its trailing "/": "." for a bare name, "/"
// for a name at the root.
std::string FolderPart(const std::string& path);
// The name part without its last extension and that extension's dot.
std::string StemPart(const std::string& path);
// The last extension of the name part with its dot ("" when there is
// none), in its own letter case: what ChangeExtension replaces.
std::string ExtensionOf(const std::string& path);
// The last extension of the name part, lower case and WITHOUT its dot:
// "tif" for "x.TIF"; "" when there is none or the name ends in a dot. Kept
// apart from ExtensionOf so that comparisons with a table of extensions
// never need to think of the dot.
std::string LowerExtension(const std::string& path);
// The path with its last extension replaced (or the extension appended).
std::string ChangeExtension(const std::string& path, const std::string& extension);
// The name part with every trailing extension among `extensions` (lower
// case, without their dots, in any order) cut, as long as a stem is left:
// "x.nc.bz2" without {"bz2", "nc"} is "x".
std::string StemWithout(const std::string& path, std::initializer_list<const char*> extensions);

std::string LowerCaseAscii(std::string text);
std::string UpperCaseAscii(std::string text);

// A short, stable stand-in for a name too long to be spelt out in full:
// `digits` hexadecimal digits of its 64-bit FNV-1a hash.
std::string NameHash(const std::string& name, int digits);

// The first `limit` bytes of a name, not cutting a UTF-8 character in two.
std::string CutName(const std::string& name, std::size_t limit);

} // namespace quorin
