// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelCartography.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace quorin {

namespace {

// The first polygon of a shoreline file has the identifier 0.
constexpr std::uint32_t ShorelineTag = 0;
// "# -b" as a little-endian word.
constexpr std::uint32_t TextLineTag = 0x622D2023;

// The exception's message and the reasons nested in it, each after a colon.
std::string FailureText(const std::exception& failure)
{
    std::string text = failure.what();
    try {
        std::rethrow_if_nested(failure);
    } catch (const std::exception& reason) {
        text += ": " + FailureText(reason);
    } catch (...) {
    }
    return text;
}

std::uint32_t LittleEndianWord(const std::uint8_t* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
        | std::uint32_t(bytes[3]) << 24;
}

// The extension from the last dot of the last path element, dot included.
bool HasGpxExtension(const std::string& fileName)
{
    const std::size_t dot = fileName.find_last_of("./");
    if (dot == std::string::npos || fileName[dot] != '.')
        return false;
    std::string extension = fileName.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return extension == ".GPX";
}

} // namespace

void TCartogList::LoadFromFile(const std::string& fileName)
{
    ClosePolygons = true;
    FileName.clear();
    FStoppedShort = false;
    FLoadFailure.clear();
    try {
        ReadLineFile(fileName);
        FileName = fileName;
    } catch (const std::exception& failure) {
        // Nothing is raised: what was read stays, and the caller decides
        // whether the failure's words are worth showing.
        FStoppedShort = true;
        FLoadFailure = FailureText(failure);
    }
    SetCapacity(FItems.size());
}

void TCartogList::ReadLineFile(const std::string& fileName)
{
    // Read through a window rather than whole: the binary readers go front to
    // back, so a large shoreline file costs little more than its segments.
    TLineDataStream stream = TLineDataStream::OpenFile(fileName);
    std::uint8_t head[4] = {};
    if (stream.Read(head, 4) < 4)
        return;
    stream.Rewind();
    const std::uint32_t tag = LittleEndianWord(head);
    if (tag == ShorelineTag) {
        FileFormat = lfGshhs;
        LoadGshhs(stream);
        ClosePolygons = false;
    } else if (tag == TextLineTag) {
        if (!AcceptTextLines)
            return;
        FileFormat = lfTextLines;
        LoadTextLines(stream);
        ClosePolygons = false;
    } else if (HasGpxExtension(fileName)) {
        FileFormat = lfGpx;
        LoadGpx(stream);
    } else {
        FileFormat = lfBoundaryData;
        LoadBoundaryData(stream);
    }
}

} // namespace quorin
