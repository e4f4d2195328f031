// SPDX-License-Identifier: GPL-3.0-or-later
#include "CsvField.h"

namespace quorin {

// Quotes a text for CSV only where its characters call for it, so that a"b becomes "a""b" and ab
// stays ab.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace quorin
