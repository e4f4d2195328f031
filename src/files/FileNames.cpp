// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"

#include <cctype>
#include <cstdint>

namespace quorin {

namespace {

// Where the name part's extension starts (its dot), counted in `name`;
// npos when it has none.
std::size_t ExtensionDot(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    // A dot at index 0 counts as none, so a caller that cuts at the result keeps at least one
    // character.
    return dot == std::string::npos || dot == 0 ? std::string::npos : dot;
}

} // namespace

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // For "/x" the slash is at 0 and one character is kept, giving "/"; "a/b/" gives "a/b".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string StemPart(const std::string& path)
{
    const std::string name = FileNamePart(path);
    const std::size_t dot = ExtensionDot(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNamePart(path);
    const std::size_t dot = ExtensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string LowerExtension(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    // The empty case must be caught first, since substr(1) on an empty string throws. A lone "."
    // passes and becomes "".
    return extension.empty() ? extension : LowerCaseAscii(extension.substr(1));
}

std::string ChangeExtension(const std::string& path, const std::string& extension)
{
    const std::string current = ExtensionOf(path);
    // The extension is the tail of the whole path, so cutting by its length leaves the folder
    // alone. The new extension must bring its own dot: "a.b/c" with ".txt" becomes "a.b/c.txt".
    return path.substr(0, path.size() - current.size()) + extension;
}

std::string StemWithout(const std::string& path, std::initializer_list<const char*> extensions)
{
    std::string name = FileNamePart(path);
    // Each round cuts one extension: "x.nc.bz2" loses "bz2", then "nc", and stops at "x", whose
    // empty extension must not be in the list.
    for (;;) {
        const std::string extension = LowerExtension(name);
        bool listed = false;
        for (const char* known : extensions)
            listed = listed || extension == known;
        // A dot never opens an extension, so a stem is always left.
        if (!listed)
            return name;
        name.resize(name.size() - extension.size() - 1);
    }
}

std::string LowerCaseAscii(std::string text)
{
    // The cast keeps bytes above 127 from turning negative, which std::tolower does not accept.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string UpperCaseAscii(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string NameHash(const std::string& name, int digits)
{
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned bytes keep the XOR to the low eight bits, and the product wraps modulo 2^64 as
    // FNV-1a expects.
    for (const unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // Writes the lowest 4 * digits bits, highest digit first: 2 digits shift by 4, then 0. More
    // than 16 digits would shift past the hash's width.
    for (int i = digits - 1; i >= 0; --i)
        text += hex[(hash >> (4 * i)) & 15u];
    return text;
}

std::string CutName(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    std::size_t cut = limit;
    // name[cut] is the first byte dropped; while it is a continuation byte, the cut moves back.
    // With "a" plus a two-byte character and limit 2, the cut lands at 1.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u)
        --cut;
    return name.substr(0, cut);
}

} // namespace quorin
