// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"

#include <cctype>
#include <cstdint>

namespace quorin {

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    const std::string name = FileNamePart(path);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeExtension(const std::string& path, const std::string& extension)
{
    const std::string current = ExtensionOf(path);
    return path.substr(0, path.size() - current.size()) + extension;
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
    for (const unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (int i = digits - 1; i >= 0; --i)
        text += hex[(hash >> (4 * i)) & 15u];
    return text;
}

std::string CutName(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0u) == 0x80u)
        --cut;
    return name.substr(0, cut);
}

} // namespace quorin
