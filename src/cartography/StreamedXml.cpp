// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamedXml.h"

#include <exception>
#include <string>

namespace quorin {

bool TStreamedXml::Next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = FReader.readNext();
        if (token == QXmlStreamReader::EndDocument)
            return false;
        if (token != QXmlStreamReader::Invalid)
            return true;
        // The reader stops at the end of what it was given, in the middle of
        // a token as readily as between two; it takes up again where it
        // stopped once the next block is there.
        if (FReader.error() != QXmlStreamReader::PrematureEndOfDocumentError || FStream.Remaining() <= 0)
            Fail();
        FBlock.resize(qsizetype(std::min<std::int64_t>(BlockSize, FStream.Remaining())));
        const std::int64_t got = FStream.Read(FBlock.data(), FBlock.size());
        if (got <= 0)
            Fail();
        FBlock.resize(qsizetype(got));
        FReader.addData(FBlock);
    }
}

void TStreamedXml::Fail() const
{
    const std::string where = "line " + std::to_string(FReader.lineNumber()) + ", column " +
                              std::to_string(FReader.columnNumber()) + ": " + FReader.errorString().toStdString();
    try {
        throw std::runtime_error(where);
    } catch (...) {
        std::throw_with_nested(EXmlNotWellFormed("The file is not well-formed XML"));
    }
}

} // namespace quorin
