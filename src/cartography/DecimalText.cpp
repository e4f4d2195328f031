// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace quorin {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Appends the digits at pos to ascii and moves past them; the count of digits.
int TakeDigits(QStringView text, qsizetype& pos, std::string& ascii)
{
    int digits = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos, ++digits)
        ascii += char(text[pos].unicode());
    return digits;
}

void TakeSign(QStringView text, qsizetype& pos, std::string& ascii)
{
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        if (text[pos] == u'-')
            ascii += '-';
        ++pos;
    }
}

// The number rewritten with "." and without a plus sign, or empty when the
// text is not a number.
std::string CanonicalNumber(QStringView text, QStringView separator)
{
    qsizetype pos = 0;
    qsizetype end = text.size();
    while (pos < end && text[pos] == u' ')
        ++pos;
    while (end > pos && text[end - 1] == u' ')
        --end;
    text = text.first(end);

    std::string ascii;
    TakeSign(text, pos, ascii);
    int digits = TakeDigits(text, pos, ascii);
    if (!separator.isEmpty() && text.sliced(pos).startsWith(separator)) {
        pos += separator.size();
        ascii += '.';
        digits += TakeDigits(text, pos, ascii);
    }
    if (digits == 0)
        return {};
    if (pos < text.size() && (text[pos] == u'e' || text[pos] == u'E')) {
        ++pos;
        ascii += 'e';
        TakeSign(text, pos, ascii);
        if (TakeDigits(text, pos, ascii) == 0)
            return {};
    }
    return pos == text.size() ? ascii : std::string();
}

} // namespace

bool TryDecimalToSingle(QStringView text, QStringView separator, float& value)
{
    const std::string ascii = CanonicalNumber(text, separator);
    if (ascii.empty())
        return false;
    long double parsed = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return false;
    // Converting a value beyond the range of a single is undefined.
    if (std::fabs(parsed) > static_cast<long double>(std::numeric_limits<float>::max()))
        return false;
    value = float(parsed);
    return true;
}

} // namespace quorin
