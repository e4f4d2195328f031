// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileNames.h"

#include <cctype>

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

} // namespace quorin
