// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFileLines.h"

#include <QByteArray>
#include <QStringDecoder>

namespace quorin {

namespace {

// Decodes the bytes of a stream into one string and then cuts that string into lines, so the whole
// text is in memory at once. TextFileLines hands the bytes to DecodeText, which tests for each
// mark through StartsWith; the length is compared first, so a file shorter than a mark, even an
// empty one, is not read past its end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> mark)
{
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

QString DecodeText(const std::vector<std::uint8_t>& bytes)
{
    const auto data = reinterpret_cast<const char*>(bytes.data());
    const auto size = qsizetype(bytes.size());
    auto decode = [&](QStringConverter::Encoding encoding, qsizetype markSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        // Skipping markSize bytes keeps the mark out of the first line.
        return QString(decoder(QByteArrayView(data + markSize, size - markSize)));
    };
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return decode(QStringConverter::Utf8, 3);
    if (StartsWith(bytes, {0xFF, 0xFE}))
        return decode(QStringConverter::Utf16LE, 2);
    if (StartsWith(bytes, {0xFE, 0xFF}))
        return decode(QStringConverter::Utf16BE, 2);
    return QString::fromLocal8Bit(data, size);
}

} // namespace

std::vector<QString> TextFileLines(TLineDataStream& stream)
{
    const QString text = DecodeText(stream.Bytes());
    std::vector<QString> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.push_back(text.mid(start, end - start));
        // CR and LF are passed one after the other, so CR LF counts as one break, while CR LF CR
        // LF between two words leaves one empty line.
        if (end < size && text[end] == u'\r')
            ++end;
        if (end < size && text[end] == u'\n')
            ++end;
        start = end;
    }
    return lines;
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    // The result is a view into the caller's text, which must outlive it; blanks alone give an
    // empty view.
    return text.sliced(first, last - first);
}

} // namespace quorin
