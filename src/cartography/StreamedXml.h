// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "LineDataStream.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <stdexcept>

namespace quorin {

// A file that is not well-formed XML. The message says so; the nested reason
// says where (line and column) and what the parser found there.
class EXmlNotWellFormed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tokens of an XML file read front to back from a line data stream, a
// block at a time: neither the file's text nor a tree of it is ever held
// whole, so a file of hundreds of MB costs a few MB however it is laid out
// (one element a line, or all of it on one line). The reader finds the
// encoding from a byte-order mark or the XML declaration, as XML has it.
class TStreamedXml {
public:
    static constexpr qsizetype BlockSize = qsizetype(1) << 18;

    explicit TStreamedXml(TLineDataStream& stream) : FStream(stream) {}

    // The next token; false once the document has ended. Throws
    // EXmlNotWellFormed, with the line and column, where the text breaks
    // the rules of XML, the end of the file included.
    bool Next();
    const QXmlStreamReader& Reader() const { return FReader; }

private:
    [[noreturn]] void Fail() const;

    TLineDataStream& FStream;
    QXmlStreamReader FReader;
    QByteArray FBlock;
};

} // namespace quorin
