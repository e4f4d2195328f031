// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserOverlay.h"

#include "OpenFailure.h"
#include "ProductError.h"
#include "ZelCartography.h"

namespace quorin {

namespace {

// Why a line file gave no line, in words the person can act on.
std::string NoLineReason(const std::string& fileName, const TCartogList& lines)
{
    if (std::string reason = OpenFailureReason(fileName); !reason.empty())
        return reason;
    if (!lines.LoadFailure().empty())
        return lines.LoadFailure();
    if (lines.FileName.empty())
        return "The file is damaged or cut short before its first line.";
    return "The file holds no line to draw.";
}

} // namespace

std::shared_ptr<const TCartogList> LoadUserOverlay(const std::string& fileName)
{
    auto lines = std::make_shared<TCartogList>();
    lines->AcceptTextLines = true;
    lines->LoadFromFile(fileName);
    // A track file that breaks off is refused even after some of its lines:
    // what is missing cannot be told from what was never there.
    if (lines->Count() == 0 || (lines->FileFormat == lfGpx && lines->StoppedShort()))
        ThrowWithReason(EProductFile("Cannot draw the lines of " + fileName), NoLineReason(fileName, *lines));
    // A track is a path, not an outline: its ends are not joined.
    if (lines->FileFormat == lfGpx)
        lines->ClosePolygons = false;
    return lines;
}

} // namespace quorin
