// SPDX-License-Identifier: GPL-3.0-or-later
#include "NumberParsing.h"

#include <cmath>
#include <cstdlib>

namespace quorin {

// A finite decimal number, nothing before or after it: strtod alone would
// also take hexadecimal ("0x10", which let "1x0x10" pass as a size of
// 1 x 16) and leading blanks.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

} // namespace quorin
